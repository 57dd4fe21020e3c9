#include "range_list_intersect.h"

#include <algorithm>
#include <cstddef>

namespace zantel {

template <class TAddr>
std::vector<TBasicRange<TAddr>> IntersectRangeLists(const std::vector<TBasicRange<TAddr>>& A,
                                                    const std::vector<TBasicRange<TAddr>>& B) {
    std::vector<TBasicRange<TAddr>> Result;
    std::size_t I = 0, J = 0;
    while (I < A.size() && J < B.size()) {
        const TAddr First = std::max(A[I].First, B[J].First);
        const TAddr Last = std::min(A[I].Last, B[J].Last);
        if (First <= Last) Result.push_back({First, Last});
        // The range that ends first can meet nothing further on; the other one still can.
        if (A[I].Last < B[J].Last)
            ++I;
        else
            ++J;
    }
    return Result;
}

template std::vector<TRange> IntersectRangeLists(const std::vector<TRange>&,
                                                 const std::vector<TRange>&);
template std::vector<TRange6> IntersectRangeLists(const std::vector<TRange6>&,
                                                  const std::vector<TRange6>&);

} // namespace zantel

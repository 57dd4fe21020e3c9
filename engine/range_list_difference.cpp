#include "range_list_difference.h"

#include "range_list_subtract.h"

namespace zantel {

template <class TAddr>
TBasicRangeDifference<TAddr> DiffRangeLists(const std::vector<TBasicRange<TAddr>>& Old,
                                            const std::vector<TBasicRange<TAddr>>& New) {
    // Each side is one subtraction, a single pass; the two passes cost what one pass that
    // sorts its pieces into two lists would.
    return {SubtractRangeLists(Old, New), SubtractRangeLists(New, Old)};
}

template TRangeDifference DiffRangeLists(const std::vector<TRange>&, const std::vector<TRange>&);
template TRangeDifference6 DiffRangeLists(const std::vector<TRange6>&, const std::vector<TRange6>&);

} // namespace zantel

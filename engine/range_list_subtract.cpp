#include "range_list_subtract.h"

#include <cstddef>

namespace zantel {

template <class TAddr>
std::vector<TBasicRange<TAddr>> SubtractRangeLists(const std::vector<TBasicRange<TAddr>>& List,
                                                   const std::vector<TBasicRange<TAddr>>& Removed) {
    std::vector<TBasicRange<TAddr>> Result;
    Result.reserve(List.size());
    std::size_t Next = 0; // the first removed range that can still meet an entry of List
    for (const TBasicRange<TAddr>& Entry : List) {
        while (Next < Removed.size() && Removed[Next].Last < Entry.First)
            ++Next;
        TAddr First = Entry.First; // the part of Entry not yet decided
        bool Left = true;
        for (std::size_t R = Next; R < Removed.size() && Removed[R].First <= Entry.Last; ++R) {
            const TBasicRange<TAddr>& Hole = Removed[R];
            // First > MinAddress here, as Hole.First is above it: no wrap below.
            if (Hole.First > First) Result.push_back({First, PreviousAddress(Hole.First)});
            if (Hole.Last >= Entry.Last) {
                Left = false; // the hole may reach into later entries: Next stays on it
                break;
            }
            First = NextAddress(Hole.Last); // below Entry.Last: no wrap above
            Next = R + 1;
        }
        if (Left) Result.push_back({First, Entry.Last});
    }
    return Result;
}

template std::vector<TRange> SubtractRangeLists(const std::vector<TRange>&,
                                                const std::vector<TRange>&);
template std::vector<TRange6> SubtractRangeLists(const std::vector<TRange6>&,
                                                 const std::vector<TRange6>&);

} // namespace zantel

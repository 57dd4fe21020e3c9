// SPDX-License-Identifier: MIT
#include "range_list_subtract.h"

#include "in_place_output.h"

#include <cstddef>

namespace zantel {

template <class TAddr>
void SubtractRangeList(std::vector<TBasicRange<TAddr>>& List,
                       const std::vector<TBasicRange<TAddr>>& Removed) {
    // An entry gives one piece more than it meets holes inside it; each such hole is passed
    // by the time the next entry is read, so the pieces waiting never outnumber Removed.
    detail::TInPlaceOutput<TBasicRange<TAddr>> Out(List);
    std::size_t Next = 0; // the first removed range that can still meet an entry of List
    const std::size_t Count = List.size();
    for (std::size_t Index = 0; Index < Count; ++Index) {
        const TBasicRange<TAddr> Entry = List[Index]; // read before its slot is written
        Out.Catch(Index);
        while (Next < Removed.size() && Removed[Next].Last < Entry.First)
            ++Next;
        TAddr First = Entry.First; // the part of Entry not yet decided
        bool Left = true;
        for (std::size_t R = Next; R < Removed.size() && Removed[R].First <= Entry.Last; ++R) {
            const TBasicRange<TAddr>& Hole = Removed[R];
            // First > MinAddress here, as Hole.First is above it: no wrap below.
            if (Hole.First > First) Out.Add({First, PreviousAddress(Hole.First)}, Index);
            if (Hole.Last >= Entry.Last) {
                Left = false; // the hole may reach into later entries: Next stays on it
                break;
            }
            First = NextAddress(Hole.Last); // below Entry.Last: no wrap above
            Next = R + 1;
        }
        if (Left) Out.Add({First, Entry.Last}, Index);
    }
    Out.Finish();
}

template void SubtractRangeList(std::vector<TRange>&, const std::vector<TRange>&);
template void SubtractRangeList(std::vector<TRange6>&, const std::vector<TRange6>&);

} // namespace zantel

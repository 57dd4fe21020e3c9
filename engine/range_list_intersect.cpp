// SPDX-License-Identifier: MIT
#include "range_list_intersect.h"

#include "in_place_output.h"

#include <algorithm>
#include <cstddef>

namespace zantel {

template <class TAddr>
void IntersectRangeList(std::vector<TBasicRange<TAddr>>& List,
                        const std::vector<TBasicRange<TAddr>>& Other) {
    // An entry gives one piece per range of Other it meets; all but the last of those end
    // inside it and are passed, so the pieces waiting never outnumber Other.
    detail::TInPlaceOutput<TBasicRange<TAddr>> Out(List);
    std::size_t Next = 0; // the first range of Other that can still meet an entry of List
    const std::size_t Count = List.size();
    for (std::size_t Index = 0; Index < Count && Next < Other.size(); ++Index) {
        const TBasicRange<TAddr> Entry = List[Index]; // read before its slot is written
        Out.Catch(Index);
        while (Next < Other.size() && Other[Next].Last < Entry.First)
            ++Next;
        for (; Next < Other.size() && Other[Next].First <= Entry.Last; ++Next) {
            Out.Add(
                {std::max(Entry.First, Other[Next].First), std::min(Entry.Last, Other[Next].Last)},
                Index);
            if (Other[Next].Last > Entry.Last) break; // it may meet the next entry too
        }
    }
    Out.Finish();
}

template void IntersectRangeList(std::vector<TRange>&, const std::vector<TRange>&);
template void IntersectRangeList(std::vector<TRange6>&, const std::vector<TRange6>&);

} // namespace zantel

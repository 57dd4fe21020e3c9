#include "range_list_inverter.h"

#include <cstddef>

namespace zantel {

void InvertRangeList(TRangeList& List) {
    if (List.empty()) return;

    const std::size_t Count = List.size();
    const TRange Front = List.front();
    const bool Leading = Front.First != MinAddress;
    const bool Trailing = List.back().Last != MaxAddress;

    // Gap I-1 (between entries I-1 and I) goes to index I-1, or to I when a leading gap comes
    // first. That is never past entry I, which is read before it is overwritten; the previous
    // entry's Last is carried along because its slot may already hold a gap.
    const std::size_t Shift = Leading ? 1 : 0;
    TAddress PreviousLast = Front.Last;
    for (std::size_t I = 1; I < Count; ++I) {
        const TRange Entry = List[I];
        // Non-adjacent neighbours: PreviousLast + 1 < Entry.First, so neither end wraps.
        List[I - 1 + Shift] = {PreviousLast + 1, Entry.First - 1};
        PreviousLast = Entry.Last;
    }
    std::size_t Gaps = Count - 1 + Shift;
    if (Leading) List[0] = {MinAddress, Front.First - 1};
    if (Trailing) {
        if (Gaps == List.size()) List.push_back({});
        List[Gaps++] = {PreviousLast + 1, MaxAddress};
    }
    List.resize(Gaps);
}

} // namespace zantel

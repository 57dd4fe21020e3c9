// SPDX-License-Identifier: MIT
#include "range_list_inverter.h"

#include <cstddef>

namespace zantel {

namespace {

template <class TAddr> void Invert(std::vector<TBasicRange<TAddr>>& List) {
    if (List.empty()) return;

    constexpr TAddr Min = TAddressSpace<TAddr>::Min;
    constexpr TAddr Max = TAddressSpace<TAddr>::Max;
    const std::size_t Count = List.size();
    const TBasicRange<TAddr> Front = List.front();
    const bool Leading = Front.First != Min;
    const bool Trailing = List.back().Last != Max;

    // Gap I-1 (between entries I-1 and I) goes to index I-1, or to I when a leading gap comes
    // first. That is never past entry I, which is read before it is overwritten; the previous
    // entry's Last is carried along because its slot may already hold a gap.
    const std::size_t Shift = Leading ? 1 : 0;
    TAddr PreviousLast = Front.Last;
    for (std::size_t I = 1; I < Count; ++I) {
        const TBasicRange<TAddr> Entry = List[I];
        // Non-adjacent neighbours: PreviousLast + 1 < Entry.First, so neither step leaves the
        // space.
        List[I - 1 + Shift] = {NextAddress(PreviousLast), PreviousAddress(Entry.First)};
        PreviousLast = Entry.Last;
    }
    std::size_t Gaps = Count - 1 + Shift;
    // Guarded by Leading (First is not the space's first address) and Trailing (Last is not its
    // last).
    if (Leading) List[0] = {Min, PreviousAddress(Front.First)};
    if (Trailing) {
        if (Gaps == List.size()) List.push_back({});
        List[Gaps++] = {NextAddress(PreviousLast), Max};
    }
    List.resize(Gaps);
}

} // namespace

void InvertRangeList(TRangeList& List) {
    Invert(List);
}

void InvertRangeList(TRangeList6& List) {
    Invert(List);
}

} // namespace zantel

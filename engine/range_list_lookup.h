// SPDX-License-Identifier: MIT
// Looking addresses up in an optimised range list: an index of the list, made once, that says
// for any address whether the list covers it, with a search whose steps do not branch on the
// list's entries.
#pragma once

#include "range_types.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zantel {

// The index of an optimised list (sorted, disjoint ranges): the ranges, and for each value of an
// address's top 16 bits the first range that reaches it, so that a lookup searches only the ranges
// that share those bits with the address (a few, in a list spread over the space) rather than the
// whole list.
template <class TAddr> struct TRangeIndex {
    std::vector<TBasicRange<TAddr>> Ranges; // a range's ends side by side: one cache line
    std::vector<std::uint32_t> Starts; // 65537 entries: Starts[h] is the first range whose Last's
                                       // top 16 bits are h or more; the last one is the count
};

using TRangeIndex4 = TRangeIndex<TAddress>;
using TRangeIndex6 = TRangeIndex<TAddress6>;

// Makes the index of List, an optimised list (OptimizeRangeList) of fewer than 2^32 ranges.
template <class TAddr> TRangeIndex<TAddr> MakeRangeIndex(std::span<const TBasicRange<TAddr>> List);

// True when a range of the indexed list holds Address.
template <class TAddr> bool IndexHolds(const TRangeIndex<TAddr>& Index, TAddr Address) noexcept;

// IndexHolds for each of Addresses, into Held (as many): the lookups of a group are taken a stage
// at a time, each stage's loads asked for ahead, so that they wait for memory together rather
// than one after another (a list larger than the cache).
template <class TAddr>
void IndexHoldsEach(const TRangeIndex<TAddr>& Index, std::span<const TAddr> Addresses,
                    bool* Held) noexcept;

extern template TRangeIndex<TAddress> MakeRangeIndex(std::span<const TRange>);
extern template TRangeIndex<TAddress6> MakeRangeIndex(std::span<const TRange6>);
extern template bool IndexHolds(const TRangeIndex<TAddress>&, TAddress) noexcept;
extern template bool IndexHolds(const TRangeIndex<TAddress6>&, TAddress6) noexcept;
extern template void IndexHoldsEach(const TRangeIndex<TAddress>&, std::span<const TAddress>,
                                    bool*) noexcept;
extern template void IndexHoldsEach(const TRangeIndex<TAddress6>&, std::span<const TAddress6>,
                                    bool*) noexcept;

} // namespace zantel

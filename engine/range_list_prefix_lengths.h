// SPDX-License-Identifier: MIT
// Prefix blocks of chosen lengths: a list written only with the lengths a firewall set should
// hold, and the choice of fewer lengths for a bounded growth in entries.
//
// An ipset hash:net set is searched once per distinct prefix length it holds, so a set with
// fewer lengths answers faster. A block of a length left out is written as the blocks of the
// next longer length allowed: the addresses are the same, the entries more.
#pragma once

#include "address_bits.h"
#include "range_list_cidr.h"
#include "range_types.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace zantel {

// The prefix lengths blocks may have: bit L allows /L. The longest length of the family (/32,
// /128) is allowed whatever the set says, so that every range can be written; bits above it
// are ignored.
using TPrefixLengths = std::bitset<129>;

// The number of blocks of each length /0../128 in the fewest blocks of a list (index L for /L).
using TPrefixLengthCounts = std::array<std::uint64_t, 129>;

// Every length of the family: the fewest blocks, as ForEachPrefixBlock writes them.
template <class TAddr> TPrefixLengths AllPrefixLengths() noexcept {
    TPrefixLengths Lengths;
    for (unsigned L = 0; L <= TAddressSpace<TAddr>::Bits; ++L)
        Lengths.set(L);
    return Lengths;
}

// The shortest length allowed by Lengths that is at least Length (0..Bits).
template <class TAddr>
unsigned NextAllowedLength(const TPrefixLengths& Lengths, unsigned Length) noexcept {
    while (Length < TAddressSpace<TAddr>::Bits && !Lengths.test(Length))
        ++Length;
    return Length;
}

// Calls OnBlock(const TBasicPrefixBlock<TAddr>&) for each of the fewest blocks of lengths that
// Lengths allows that together cover exactly Range (First <= Last), in ascending order: each of
// the fewest blocks of any length, split into blocks of the next allowed length when its own is
// not allowed (no block of an allowed length fits in a range in fewer).
template <class TAddr, class TOnBlock>
void ForEachAllowedBlock(TBasicRange<TAddr> Range, const TPrefixLengths& Lengths,
                         TOnBlock&& OnBlock) {
    constexpr unsigned Bits = TAddressSpace<TAddr>::Bits;
    ForEachPrefixBlock(Range, [&](const TBasicPrefixBlock<TAddr>& Block) {
        const unsigned Length = NextAllowedLength<TAddr>(Lengths, Block.Length);
        if (Length == Block.Length) return OnBlock(Block);
        const TAddr Last = BlockRange(Block).Last;
        const TAddr Host = detail::HostMask<TAddr>(Bits - Length);
        for (TAddr First = Block.First;;) {
            OnBlock(TBasicPrefixBlock<TAddr>{First, Length});
            const TAddr PartLast = detail::BitOr(First, Host);
            if (PartLast == Last) return; // also the guard of the space's last address
            First = NextAddress(PartLast);
        }
    });
}

// The number of blocks of each length in the fewest blocks of List (any list; each entry's
// blocks counted on their own). Defined for TAddress and TAddress6.
template <class TAddr>
TPrefixLengthCounts CountPrefixLengths(const std::vector<TBasicRange<TAddr>>& List);

// The number of blocks ForEachAllowedBlock writes for a list whose fewest blocks Counts counts,
// or UINT64_MAX when it is that many or more. Defined for TAddress and TAddress6.
template <class TAddr>
std::uint64_t CountAllowedBlocks(const TPrefixLengthCounts& Counts, const TPrefixLengths& Lengths);

// Of the lengths Lengths allows, the set with the fewest distinct lengths holding a block, and
// of those the fewest blocks, such that the list Counts counts is written in at most MaxEntries
// blocks; Lengths itself when even it needs more. Defined for TAddress and TAddress6.
template <class TAddr>
TPrefixLengths ReducePrefixLengths(const TPrefixLengthCounts& Counts, const TPrefixLengths& Lengths,
                                   std::uint64_t MaxEntries);

} // namespace zantel

// SPDX-License-Identifier: MIT
// Prefix blocks (CIDR): a range as the fewest "address/length" blocks that cover exactly it.
#pragma once

#include "address_bits.h"
#include "address_text.h"
#include "range_types.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace zantel {

// One prefix block: the 2^(Bits - Length) addresses from First, whose host bits are clear.
template <class TAddr> struct TBasicPrefixBlock {
    TAddr First;
    unsigned Length; // 0..Bits of the address type

    friend constexpr bool operator==(const TBasicPrefixBlock&, const TBasicPrefixBlock&) = default;
};

using TPrefixBlock = TBasicPrefixBlock<TAddress>;   // IPv4
using TPrefixBlock6 = TBasicPrefixBlock<TAddress6>; // IPv6

// The range one block covers.
template <class TAddr>
constexpr TBasicRange<TAddr> BlockRange(const TBasicPrefixBlock<TAddr>& Block) noexcept {
    constexpr unsigned Bits = TAddressSpace<TAddr>::Bits;
    return {Block.First, detail::BitOr(Block.First, detail::HostMask<TAddr>(Bits - Block.Length))};
}

// The largest block that starts at Range.First and ends inside Range (First <= Last).
template <class TAddr>
constexpr TBasicPrefixBlock<TAddr> FirstPrefixBlock(const TBasicRange<TAddr>& Range) noexcept {
    constexpr unsigned Bits = TAddressSpace<TAddr>::Bits;
    // The range holds Distance + 1 addresses; the largest power of two not above that, found
    // without the "+ 1" that wraps for the whole space.
    const TAddr Distance = detail::Distance(Range.First, Range.Last);
    const unsigned Width = detail::BitWidth(Distance);
    const unsigned Fits = Distance == detail::HostMask<TAddr>(Width) ? Width : Width - 1;
    const unsigned Aligned = detail::TrailingZeros(Range.First); // Bits for the first address
    return {Range.First, Bits - std::min(Aligned, Fits)};
}

// Calls OnBlock(const TBasicPrefixBlock<TAddr>&) for each of the fewest prefix blocks that
// together cover exactly Range (First <= Last), in ascending order: at most 2 * Bits - 2.
template <class TAddr, class TOnBlock>
void ForEachPrefixBlock(TBasicRange<TAddr> Range, TOnBlock&& OnBlock) {
    for (;;) {
        const TBasicPrefixBlock<TAddr> Block = FirstPrefixBlock(Range);
        OnBlock(Block);
        const TAddr BlockLast = BlockRange(Block).Last;
        if (BlockLast == Range.Last) return; // also the guard of the space's last address
        Range.First = NextAddress(BlockLast);
    }
}

// The length of the one block that is exactly Range, or nothing when Range needs more.
template <class TAddr>
constexpr std::optional<unsigned> SinglePrefixLength(const TBasicRange<TAddr>& Range) noexcept {
    const TBasicPrefixBlock<TAddr> Block = FirstPrefixBlock(Range);
    if (BlockRange(Block).Last != Range.Last) return std::nullopt;
    return Block.Length;
}

// Longest prefix line: "255.255.255.255/32" and its line break.
inline constexpr std::size_t MaxPrefixLineLength = MaxAddrTextLength + 4;
// Longest IPv6 prefix line: the longest address text, "/128" and the line break.
inline constexpr std::size_t MaxPrefixLine6Length = MaxAddr6TextLength + 5;
template <class TAddr>
inline constexpr std::size_t MaxPrefixLineLengthOf =
    TAddressSpace<TAddr>::Bits == 32 ? MaxPrefixLineLength : MaxPrefixLine6Length;

// Writes a prefix length 0..128 in decimal at Out (room for 3 characters); returns the end.
char* WritePrefixLength(unsigned Length, char* Out) noexcept;

// Writes the output line of one block, "a.b.c.d/n\n" or the RFC 5952 text and "/n\n", at Out
// (room for MaxPrefixLineLengthOf characters); returns the end of what was written.
char* WritePrefixLine(const TPrefixBlock& Block, char* Out) noexcept;
char* WritePrefixLine(const TPrefixBlock6& Block, char* Out) noexcept;

// The most characters WritePrefixLines writes: 62 blocks (2 * 32 - 2), each of the longest line.
inline constexpr std::size_t MaxPrefixLinesLength = 62 * MaxPrefixLineLength;

// Writes the lines of the blocks ForEachPrefixBlock gives for one IPv4 range (First <= Last),
// each as WritePrefixLine writes it, at Out (room for MaxPrefixLinesLength characters); returns
// the end of what was written.
char* WritePrefixLines(const TRange& Range, char* Out) noexcept;

} // namespace zantel

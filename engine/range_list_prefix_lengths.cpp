// SPDX-License-Identifier: MIT
#include "range_list_prefix_lengths.h"

#include <limits>

namespace zantel {

namespace {

constexpr std::uint64_t Saturated = std::numeric_limits<std::uint64_t>::max();

std::uint64_t SaturatingAdd(std::uint64_t A, std::uint64_t B) noexcept {
    return A > Saturated - B ? Saturated : A + B;
}

// Count * 2^Shift, or Saturated when that does not fit.
std::uint64_t SaturatingScale(std::uint64_t Count, unsigned Shift) noexcept {
    if (Count == 0) return 0;
    if (Shift >= 64 || Count > (Saturated >> Shift)) return Saturated;
    return Count << Shift;
}

} // namespace

template <class TAddr>
TPrefixLengthCounts CountPrefixLengths(const std::vector<TBasicRange<TAddr>>& List) {
    TPrefixLengthCounts Counts{};
    for (const TBasicRange<TAddr>& Range : List)
        ForEachPrefixBlock(Range,
                           [&](const TBasicPrefixBlock<TAddr>& Block) { ++Counts[Block.Length]; });
    return Counts;
}

template <class TAddr>
std::uint64_t CountAllowedBlocks(const TPrefixLengthCounts& Counts, const TPrefixLengths& Lengths) {
    std::uint64_t Total = 0;
    for (unsigned L = 0; L <= TAddressSpace<TAddr>::Bits; ++L)
        Total = SaturatingAdd(Total,
                              SaturatingScale(Counts[L], NextAllowedLength<TAddr>(Lengths, L) - L));
    return Total;
}

template <class TAddr>
TPrefixLengths ReducePrefixLengths(const TPrefixLengthCounts& Counts, const TPrefixLengths& Lengths,
                                   std::uint64_t MaxEntries) {
    constexpr unsigned Bits = TAddressSpace<TAddr>::Bits;
    constexpr unsigned Size = Bits + 2; // the lengths 0..Bits shifted by one; 0 is "before /0"
    // The lengths kept are K1 < K2 < ... < Km = Bits; the blocks of every length L in
    // (K(i-1), Ki] are written at Ki, 2^(Ki - L) for each. Cost[P][A] is the number of entries
    // the lengths in (P, A] make at A (indices shifted by one: P = 0 is "no shorter length
    // kept"), and Used[P][A] whether any of them holds a block. Best[A][K] is the fewest
    // entries for the lengths up to A with A kept and K lengths holding blocks, found over the
    // previous kept length: a few million steps for IPv6, a list's size does not matter.
    std::vector<std::uint64_t> Cost(Size * Size, 0);
    std::vector<bool> Used(Size * Size, false);
    for (unsigned P = 0; P < Size; ++P)
        for (unsigned A = P + 1; A < Size; ++A) {
            const std::uint64_t Here = Counts[A - 1];
            Cost[P * Size + A] = SaturatingAdd(SaturatingScale(Cost[P * Size + A - 1], 1), Here);
            Used[P * Size + A] = Used[P * Size + A - 1] || Here != 0;
        }
    const auto Allowed = [&](unsigned Index) {
        return Index == 0 || Index == Size - 1 || Lengths.test(Index - 1);
    };
    // No more lengths can hold blocks than hold them at the start.
    unsigned MostUsed = 0;
    for (unsigned L = 0; L <= Bits; ++L)
        MostUsed += Counts[L] != 0 ? 1u : 0u;
    std::vector<std::uint64_t> Best(Size * Size, Saturated);
    std::vector<unsigned> From(Size * Size, 0);
    std::vector<bool> Reached(Size * Size, false);
    Best[0] = 0;
    Reached[0] = true;
    for (unsigned A = 1; A < Size; ++A) {
        if (!Allowed(A)) continue;
        for (unsigned P = 0; P < A; ++P) {
            if (!Allowed(P)) continue;
            const unsigned Step = Used[P * Size + A] ? 1 : 0;
            for (unsigned K = 0; K + Step <= MostUsed; ++K) {
                if (!Reached[P * Size + K]) continue;
                const std::uint64_t Entries = SaturatingAdd(Best[P * Size + K], Cost[P * Size + A]);
                const unsigned Cell = A * Size + K + Step;
                if (!Reached[Cell] || Entries < Best[Cell]) {
                    Best[Cell] = Entries;
                    From[Cell] = P;
                    Reached[Cell] = true;
                }
            }
        }
    }
    // The fewest lengths that fit, walked back from the longest length.
    const unsigned Last = Size - 1;
    for (unsigned K = 0; K <= MostUsed; ++K) {
        const unsigned Cell = Last * Size + K;
        if (!Reached[Cell] || Best[Cell] > MaxEntries) continue;
        TPrefixLengths Kept;
        for (unsigned A = Last, Left = K; A != 0;) {
            const unsigned P = From[A * Size + Left];
            if (Used[P * Size + A]) { // a length that ends up holding no block is left out
                Kept.set(A - 1);
                --Left;
            }
            A = P;
        }
        return Kept;
    }
    return Lengths;
}

template TPrefixLengthCounts CountPrefixLengths(const TRangeList&);
template TPrefixLengthCounts CountPrefixLengths(const TRangeList6&);
template std::uint64_t CountAllowedBlocks<TAddress>(const TPrefixLengthCounts&,
                                                    const TPrefixLengths&);
template std::uint64_t CountAllowedBlocks<TAddress6>(const TPrefixLengthCounts&,
                                                     const TPrefixLengths&);
template TPrefixLengths ReducePrefixLengths<TAddress>(const TPrefixLengthCounts&,
                                                      const TPrefixLengths&, std::uint64_t);
template TPrefixLengths ReducePrefixLengths<TAddress6>(const TPrefixLengthCounts&,
                                                       const TPrefixLengths&, std::uint64_t);

} // namespace zantel

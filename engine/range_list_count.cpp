// SPDX-License-Identifier: MIT
#include "range_list_count.h"

#include "address_bits.h"
#include "range_list_cidr.h"

#include <algorithm>

namespace zantel {

void TAddressCount::Add(std::uint64_t Low, std::uint64_t High, std::uint64_t Carry) noexcept {
    const std::uint64_t Parts[Size] = {Low, High, Carry};
    std::uint64_t CarryIn = 0;
    for (std::size_t I = 0; I < Size; ++I) {
        const std::uint64_t Sum = Limbs[I] + Parts[I];
        const std::uint64_t CarryOut = Sum < Limbs[I] ? 1 : 0;
        Limbs[I] = Sum + CarryIn;
        CarryIn = CarryOut | (Limbs[I] < Sum ? 1 : 0);
    }
}

TAddressCount& TAddressCount::AddRange(const TRange& Range) noexcept {
    Add(std::uint64_t{Range.Last} - Range.First + 1, 0, 0);
    return *this;
}

TAddressCount& TAddressCount::AddRange(const TRange6& Range) noexcept {
    // Last - First + 1 in three limbs: the "+ 1" carries into a third only for the whole space.
    const TAddress6 Distance = detail::Distance(Range.First, Range.Last);
    const std::uint64_t Low = Distance.Low + 1;
    const std::uint64_t High = Distance.High + (Low == 0 ? 1 : 0);
    Add(Low, High, Low == 0 && High == 0 ? 1 : 0);
    return *this;
}

TAddressCount& TAddressCount::operator+=(const TAddressCount& Other) noexcept {
    Add(Other.Limbs[0], Other.Limbs[1], Other.Limbs[2]);
    return *this;
}

TAddressCount& TAddressCount::operator-=(const TAddressCount& Other) noexcept {
    std::uint64_t Borrow = 0;
    for (std::size_t I = 0; I < Size; ++I) {
        const std::uint64_t Difference = Limbs[I] - Other.Limbs[I];
        const std::uint64_t BorrowOut = Limbs[I] < Other.Limbs[I] ? 1 : 0;
        Limbs[I] = Difference - Borrow;
        Borrow = BorrowOut | (Difference < Borrow ? 1 : 0);
    }
    return *this;
}

std::string TAddressCount::ToString() const {
    // Long division by 10^19, the largest power of ten in 64 bits, one bit at a time: each
    // pass gives the lowest 19 digits. Plain 64-bit steps, as the 32-bit compilers have no
    // 128-bit integer; at most four passes, for counts far below the per-line work.
    constexpr std::uint64_t Divisor = 10000000000000000000u;
    std::array<std::uint64_t, Size> Value = Limbs;
    const auto IsZero = [&] {
        return std::all_of(Value.begin(), Value.end(), [](std::uint64_t L) { return L == 0; });
    };
    std::string Digits;
    do {
        std::uint64_t Remainder = 0;
        for (std::size_t I = Size; I-- > 0;) {
            std::uint64_t Quotient = 0;
            for (int Bit = 63; Bit >= 0; --Bit) {
                // Remainder < Divisor, so twice it plus one needs 65 bits: the 65th is Over,
                // and the subtraction below wraps back to the true remainder.
                const bool Over = (Remainder >> 63) != 0;
                Remainder = (Remainder << 1) | ((Value[I] >> Bit) & 1);
                Quotient <<= 1;
                if (Over || Remainder >= Divisor) {
                    Remainder -= Divisor;
                    Quotient |= 1;
                }
            }
            Value[I] = Quotient;
        }
        std::string Group = std::to_string(Remainder);
        if (!IsZero()) Group.insert(0, 19 - Group.size(), '0');
        Digits.insert(0, Group);
    } while (!IsZero());
    return Digits;
}

template <class TAddr> TAddressCount CountAddresses(const std::vector<TBasicRange<TAddr>>& List) {
    TAddressCount Count;
    for (const TBasicRange<TAddr>& Entry : List)
        Count.AddRange(Entry);
    return Count;
}

namespace {

// The number of blocks ForEachPrefixBlock gives for Range, without walking them. Below the
// highest bit P where First and Last differ, the range splits at M, Last with its bits below P
// cleared: [First, M) takes one block per set bit of M - First, and [M, Last] one per set bit
// of Last - M + 1, but for the range that is itself one aligned block.
template <class TAddr> unsigned PrefixBlocksOf(const TBasicRange<TAddr>& Range) noexcept {
    if (Range.First == Range.Last) return 1;
    const unsigned P = detail::BitWidth(detail::BitXor(Range.First, Range.Last)) - 1;
    const TAddr Below = detail::HostMask<TAddr>(P); // below P: never the whole space
    const TAddr FirstLow = detail::BitAnd(Range.First, Below);
    const TAddr LastLow = detail::BitAnd(Range.Last, Below);
    if (FirstLow == TAddr{} && LastLow == Below) return 1;
    // M - First = (Below - FirstLow) + 1 and Last - M + 1 = LastLow + 1, both at most 2^P.
    return detail::PopCount(NextAddress(detail::Distance(FirstLow, Below))) +
           detail::PopCount(NextAddress(LastLow));
}

} // namespace

template <class TAddr>
std::uint64_t CountPrefixBlocks(const std::vector<TBasicRange<TAddr>>& List) {
    // Measured on a million mixed lines (945,488 ranges, 2,020,971 blocks; bench/engine_bench,
    // CountBlocks): 5.8 ms against 11 ms for walking the blocks.
    std::uint64_t Count = 0;
    for (const TBasicRange<TAddr>& Entry : List)
        Count += PrefixBlocksOf(Entry);
    return Count;
}

template TAddressCount CountAddresses(const std::vector<TRange>&);
template TAddressCount CountAddresses(const std::vector<TRange6>&);
template std::uint64_t CountPrefixBlocks(const std::vector<TRange>&);
template std::uint64_t CountPrefixBlocks(const std::vector<TRange6>&);

} // namespace zantel

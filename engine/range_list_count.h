// SPDX-License-Identifier: MIT
// Counting a range list: its addresses, exactly, and its prefix blocks.
#pragma once

#include "range_types.h"

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace zantel {

// An exact count of addresses. The IPv6 space holds 2^128 addresses, one more than 128 bits
// hold, so the count has 192 bits: room for the sizes of 2^64 ranges of any family.
class TAddressCount {
public:
    constexpr TAddressCount() noexcept = default;
    constexpr explicit TAddressCount(std::uint64_t Value) noexcept : Limbs{Value, 0, 0} {}

    // Adds the number of addresses of Range (First <= Last): Last - First + 1.
    TAddressCount& AddRange(const TRange& Range) noexcept;
    TAddressCount& AddRange(const TRange6& Range) noexcept;
    TAddressCount& operator+=(const TAddressCount& Other) noexcept;
    // Takes away Other, which is no more than this count.
    TAddressCount& operator-=(const TAddressCount& Other) noexcept;

    // The count in decimal, without leading zeros ("0" for none).
    std::string ToString() const;

    friend constexpr bool operator==(const TAddressCount&, const TAddressCount&) = default;
    friend constexpr std::strong_ordering operator<=>(const TAddressCount& A,
                                                      const TAddressCount& B) noexcept {
        for (std::size_t I = Size; I-- > 0;)
            if (A.Limbs[I] != B.Limbs[I]) return A.Limbs[I] <=> B.Limbs[I];
        return std::strong_ordering::equal;
    }

private:
    static constexpr std::size_t Size = 3;
    // Least significant first.
    std::array<std::uint64_t, Size> Limbs{};

    void Add(std::uint64_t Low, std::uint64_t High, std::uint64_t Carry) noexcept;
};

// The number of addresses List covers, given that it is optimised (ascending, disjoint,
// non-adjacent); for any other list, the sum of its entries' sizes.
// Defined for TAddress and TAddress6.
template <class TAddr> TAddressCount CountAddresses(const std::vector<TBasicRange<TAddr>>& List);

// The number of prefix blocks (CIDR) that write List: the fewest for each entry, summed.
// Defined for TAddress and TAddress6.
template <class TAddr> std::uint64_t CountPrefixBlocks(const std::vector<TBasicRange<TAddr>>& List);

} // namespace zantel

// SPDX-License-Identifier: MIT
// Range entries and range lists: the records every stage of the engine reads and rewrites, for
// both address families. Every operation of the engine is written once over the address type.
#pragma once

#include <compare>
#include <cstdint>
#include <vector>

namespace zantel {

// An IPv4 address: a.b.c.d is a*2^24 + b*2^16 + c*2^8 + d; comparisons are unsigned.
using TAddress = std::uint32_t;

inline constexpr TAddress MinAddress = 0;          // 0.0.0.0
inline constexpr TAddress MaxAddress = 0xFFFFFFFF; // 255.255.255.255

// An IPv6 address as two unsigned 64-bit halves, High holding the first four groups. Member
// order makes the defaulted comparison the numeric one. Two halves rather than a 128-bit
// integer type, which the 32-bit Windows compilers lack.
struct TAddress6 {
    std::uint64_t High = 0;
    std::uint64_t Low = 0;

    friend constexpr auto operator<=>(const TAddress6&, const TAddress6&) = default;
};

inline constexpr TAddress6 MinAddress6{0, 0};                                 // ::
inline constexpr TAddress6 MaxAddress6{~std::uint64_t{0}, ~std::uint64_t{0}}; // ffff:...:ffff

// One range of either family, both ends inclusive. Entries made by the reader always have
// First <= Last.
template <class TAddr> struct TBasicRange {
    TAddr First;
    TAddr Last;

    friend constexpr bool operator==(const TBasicRange&, const TBasicRange&) = default;
};

using TRange = TBasicRange<TAddress>;   // IPv4
using TRange6 = TBasicRange<TAddress6>; // IPv6

// An ordered list of ranges; each stage rewrites it in place.
using TRangeList = std::vector<TRange>;
using TRangeList6 = std::vector<TRange6>;

// What generic code needs of an address type: its width and the ends of its space.
template <class TAddr> struct TAddressSpace;

template <> struct TAddressSpace<TAddress> {
    static constexpr unsigned Bits = 32;
    static constexpr TAddress Min = MinAddress;
    static constexpr TAddress Max = MaxAddress;
};

template <> struct TAddressSpace<TAddress6> {
    static constexpr unsigned Bits = 128;
    static constexpr TAddress6 Min = MinAddress6;
    static constexpr TAddress6 Max = MaxAddress6;
};

// The address after A. Precondition: A is not the space's last address (callers guard it).
constexpr TAddress NextAddress(TAddress A) noexcept {
    return A + 1;
}
constexpr TAddress6 NextAddress(TAddress6 A) noexcept {
    return A.Low == ~std::uint64_t{0} ? TAddress6{A.High + 1, 0} : TAddress6{A.High, A.Low + 1};
}

// The address before A. Precondition: A is not the space's first address (callers guard it).
constexpr TAddress PreviousAddress(TAddress A) noexcept {
    return A - 1;
}
constexpr TAddress6 PreviousAddress(TAddress6 A) noexcept {
    return A.Low == 0 ? TAddress6{A.High - 1, ~std::uint64_t{0}} : TAddress6{A.High, A.Low - 1};
}

} // namespace zantel

// SPDX-License-Identifier: MIT
// Bit arithmetic on either address type, for the operations written once over the address
// width. Internal to the engine. None of these wraps: each states the inputs it accepts.
#pragma once

#include "range_types.h"

#include <bit>
#include <cstdint>
#include <type_traits>

namespace zantel::detail {

inline constexpr std::uint64_t AllOnes64 = ~std::uint64_t{0};

// The address with the low HostBits bits set and the rest clear; HostBits 0..Bits.
template <class TAddr> constexpr TAddr HostMask(unsigned HostBits) noexcept {
    if constexpr (std::is_same_v<TAddr, TAddress>) {
        // Shifting a 32-bit value by 32 is undefined, hence the whole-space case.
        return HostBits >= 32 ? MaxAddress : (TAddress{1} << HostBits) - 1;
    } else {
        if (HostBits >= 128) return MaxAddress6;
        if (HostBits >= 64)
            return {HostBits == 64 ? 0 : (std::uint64_t{1} << (HostBits - 64)) - 1, AllOnes64};
        return {0, (std::uint64_t{1} << HostBits) - 1};
    }
}

constexpr TAddress BitOr(TAddress A, TAddress B) noexcept {
    return A | B;
}
constexpr TAddress6 BitOr(TAddress6 A, TAddress6 B) noexcept {
    return {A.High | B.High, A.Low | B.Low};
}

constexpr TAddress BitAnd(TAddress A, TAddress B) noexcept {
    return A & B;
}
constexpr TAddress6 BitAnd(TAddress6 A, TAddress6 B) noexcept {
    return {A.High & B.High, A.Low & B.Low};
}

constexpr TAddress BitXor(TAddress A, TAddress B) noexcept {
    return A ^ B;
}
constexpr TAddress6 BitXor(TAddress6 A, TAddress6 B) noexcept {
    return {A.High ^ B.High, A.Low ^ B.Low};
}

// The number of set bits.
constexpr unsigned PopCount(TAddress A) noexcept {
    return static_cast<unsigned>(std::popcount(A));
}
constexpr unsigned PopCount(TAddress6 A) noexcept {
    return static_cast<unsigned>(std::popcount(A.High) + std::popcount(A.Low));
}

// A with the bits of Mask cleared.
constexpr TAddress BitClear(TAddress A, TAddress Mask) noexcept {
    return A & ~Mask;
}
constexpr TAddress6 BitClear(TAddress6 A, TAddress6 Mask) noexcept {
    return {A.High & ~Mask.High, A.Low & ~Mask.Low};
}

// The number of clear bits below the lowest set one: Bits for the address zero.
constexpr unsigned TrailingZeros(TAddress A) noexcept {
    return static_cast<unsigned>(std::countr_zero(A));
}
constexpr unsigned TrailingZeros(TAddress6 A) noexcept {
    return A.Low != 0 ? static_cast<unsigned>(std::countr_zero(A.Low))
                      : 64 + static_cast<unsigned>(std::countr_zero(A.High));
}

// The number of bits up to the highest set one: 0 for zero.
constexpr unsigned BitWidth(TAddress A) noexcept {
    return static_cast<unsigned>(std::bit_width(A));
}
constexpr unsigned BitWidth(TAddress6 A) noexcept {
    return A.High != 0 ? 64 + static_cast<unsigned>(std::bit_width(A.High))
                       : static_cast<unsigned>(std::bit_width(A.Low));
}

// Last - First, given First <= Last: one less than the size of the range First..Last.
constexpr TAddress Distance(TAddress First, TAddress Last) noexcept {
    return Last - First;
}
constexpr TAddress6 Distance(TAddress6 First, TAddress6 Last) noexcept {
    return {Last.High - First.High - (Last.Low < First.Low ? 1 : 0), Last.Low - First.Low};
}

} // namespace zantel::detail

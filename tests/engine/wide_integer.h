// SPDX-License-Identifier: MIT
// A 128-bit unsigned integer made of two 64-bit halves, for the references of the engine tests:
// the same arithmetic on every target, 32-bit MinGW included, which has no unsigned __int128.
// It holds what those references use and no more; each operation is the textbook one, written
// out so that a reader can check it against the 2^128 arithmetic it stands for.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace zantel::testing_support {

struct TWide {
    std::uint64_t High = 0;
    std::uint64_t Low = 0;

    constexpr TWide() = default;
    constexpr TWide(std::uint64_t Value) : Low(Value) {} // NOLINT: a number widens implicitly
    constexpr TWide(std::uint64_t AHigh, std::uint64_t ALow) : High(AHigh), Low(ALow) {}

    friend constexpr bool operator==(const TWide&, const TWide&) = default;
    friend constexpr std::strong_ordering operator<=>(const TWide& A, const TWide& B) {
        return A.High != B.High ? A.High <=> B.High : A.Low <=> B.Low;
    }

    friend constexpr TWide operator~(const TWide& A) { return {~A.High, ~A.Low}; }
    friend constexpr TWide operator|(const TWide& A, const TWide& B) {
        return {A.High | B.High, A.Low | B.Low};
    }
    // Shifts by 0 to 127 places; by 128 or more, every bit is shifted out.
    friend constexpr TWide operator<<(const TWide& A, unsigned Places) {
        if (Places == 0) return A;
        if (Places >= 128) return {};
        if (Places >= 64) return {A.Low << (Places - 64), 0};
        return {A.High << Places | A.Low >> (64 - Places), A.Low << Places};
    }
    friend constexpr TWide operator>>(const TWide& A, unsigned Places) {
        if (Places == 0) return A;
        if (Places >= 128) return {};
        if (Places >= 64) return {0, A.High >> (Places - 64)};
        return {A.High >> Places, A.Low >> Places | A.High << (64 - Places)};
    }
    // Modulo 2^128, as unsigned arithmetic is.
    friend constexpr TWide operator+(const TWide& A, const TWide& B) {
        const std::uint64_t Low = A.Low + B.Low;
        return {A.High + B.High + (Low < A.Low ? 1u : 0u), Low};
    }
    friend constexpr TWide operator-(const TWide& A, const TWide& B) {
        return {A.High - B.High - (A.Low < B.Low ? 1u : 0u), A.Low - B.Low};
    }
    TWide& operator+=(const TWide& B) { return *this = *this + B; }

    // The decimal digits, by long division by 10 over 32-bit pieces.
    std::string ToDecimal() const {
        std::uint32_t Pieces[4] = {static_cast<std::uint32_t>(High >> 32),
                                   static_cast<std::uint32_t>(High),
                                   static_cast<std::uint32_t>(Low >> 32),
                                   static_cast<std::uint32_t>(Low)};
        std::string Digits;
        for (bool Zero = false; !Zero;) {
            std::uint64_t Remainder = 0;
            Zero = true;
            for (std::uint32_t& Piece : Pieces) {
                const std::uint64_t Value = Remainder << 32 | Piece;
                Piece = static_cast<std::uint32_t>(Value / 10);
                Remainder = Value % 10;
                Zero = Zero && Piece == 0;
            }
            Digits.insert(Digits.begin(), static_cast<char>('0' + Remainder));
        }
        return Digits;
    }
};

} // namespace zantel::testing_support

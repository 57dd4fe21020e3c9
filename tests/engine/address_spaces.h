// SPDX-License-Identifier: MIT
// Test support for the operations written over the address width: addresses near either end
// of each space, and a small window of a space as a bitmap, the reference the tests compare
// the engine's results with.
#pragma once

#include "address_text.h"
#include "ipv6_test_helpers.h"
#include "range_types.h"

#include <cstdint>
#include <ostream>
#include <type_traits>
#include <vector>

namespace zantel {

// Ranges of either family in failure messages, as "first - last".
template <class TAddr> std::ostream& operator<<(std::ostream& Out, const TBasicRange<TAddr>& R) {
    return Out << AddrToStr(R.First) << " - " << AddrToStr(R.Last);
}

namespace testing_support {

// The address Offset above the space's first address, or Offset below its last.
template <class TAddr> TAddr FromBottom(std::uint64_t Offset) {
    if constexpr (std::is_same_v<TAddr, TAddress>)
        return static_cast<TAddress>(Offset);
    else
        return {0, Offset};
}
template <class TAddr> TAddr FromTop(std::uint64_t Offset) {
    if constexpr (std::is_same_v<TAddr, TAddress>)
        return static_cast<TAddress>(MaxAddress - Offset);
    else
        return {~std::uint64_t{0}, ~std::uint64_t{0} - Offset};
}

// A window of the space: WindowSize addresses at its bottom or at its top, each one a bit.
template <class TAddr> struct TWindow {
    static constexpr std::uint64_t WindowSize = 4096;
    bool AtTop;

    TAddr Address(std::uint64_t Index) const {
        return AtTop ? FromTop<TAddr>(WindowSize - 1 - Index) : FromBottom<TAddr>(Index);
    }
    std::uint64_t Index(TAddr Address) const {
        if constexpr (std::is_same_v<TAddr, TAddress>)
            return AtTop ? WindowSize - 1 - (MaxAddress - Address) : Address;
        else
            return AtTop ? WindowSize - 1 - (~std::uint64_t{0} - Address.Low) : Address.Low;
    }

    // The optimised list of the set bits.
    std::vector<TBasicRange<TAddr>> Ranges(const std::vector<bool>& Bits) const {
        std::vector<TBasicRange<TAddr>> List;
        for (std::size_t I = 0; I < Bits.size(); ++I) {
            if (!Bits[I]) continue;
            std::size_t J = I;
            while (J + 1 < Bits.size() && Bits[J + 1])
                ++J;
            List.push_back({Address(I), Address(J)});
            I = J;
        }
        return List;
    }
    // The bits of a list of ranges inside the window.
    std::vector<bool> Bits(const std::vector<TBasicRange<TAddr>>& List) const {
        std::vector<bool> Result(WindowSize);
        for (const auto& Range : List)
            for (std::uint64_t I = Index(Range.First); I <= Index(Range.Last); ++I)
                Result[I] = true;
        return Result;
    }
};

// True when List is ascending, disjoint and non-adjacent, for either address type.
template <class TAddr> bool IsOptimisedList(const std::vector<TBasicRange<TAddr>>& List) {
    for (std::size_t I = 0; I < List.size(); ++I) {
        if (List[I].Last < List[I].First) return false;
        if (I > 0 && (List[I - 1].Last == TAddressSpace<TAddr>::Max ||
                      List[I].First <= NextAddress(List[I - 1].Last)))
            return false;
    }
    return true;
}

} // namespace testing_support
} // namespace zantel

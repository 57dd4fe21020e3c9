// SPDX-License-Identifier: MIT
// Range list difference: what changed between two lists, each side on its own.
#pragma once

#include "range_types.h"

#include <vector>

namespace zantel {

// The two sides of a difference, each optimised (ascending, disjoint, non-adjacent), and
// disjoint from each other.
template <class TAddr> struct TBasicRangeDifference {
    std::vector<TBasicRange<TAddr>> OnlyInOld; // covered by the old list alone
    std::vector<TBasicRange<TAddr>> OnlyInNew; // covered by the new list alone

    bool Same() const noexcept { return OnlyInOld.empty() && OnlyInNew.empty(); }
};

using TRangeDifference = TBasicRangeDifference<TAddress>;
using TRangeDifference6 = TBasicRangeDifference<TAddress6>;

// The addresses only Old covers and those only New covers; both lists are optimised. Old is
// taken over for the first side (move it in to spare a copy). O(n + m).
// Defined for TAddress and TAddress6.
template <class TAddr>
TBasicRangeDifference<TAddr> DiffRangeLists(std::vector<TBasicRange<TAddr>> Old,
                                            const std::vector<TBasicRange<TAddr>>& New);

} // namespace zantel

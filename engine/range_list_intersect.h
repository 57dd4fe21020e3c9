// SPDX-License-Identifier: MIT
// Range list intersection: the addresses that two lists both cover.
#pragma once

#include "range_types.h"

#include <vector>

namespace zantel {

// Rewrites List in place with the addresses that Other covers too. Both lists are optimised
// (ascending, disjoint, non-adjacent); so is the result. One pass over both lists, O(n + m);
// the extra memory is at most one entry per range of Other.
// Defined for TAddress and TAddress6.
template <class TAddr>
void IntersectRangeList(std::vector<TBasicRange<TAddr>>& List,
                        const std::vector<TBasicRange<TAddr>>& Other);

} // namespace zantel

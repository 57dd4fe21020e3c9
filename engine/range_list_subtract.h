// SPDX-License-Identifier: MIT
// Range list subtraction: the addresses of one list that another does not cover.
#pragma once

#include "range_types.h"

#include <vector>

namespace zantel {

// Rewrites List in place with its addresses that Removed does not cover. Both lists are
// optimised (ascending, disjoint, non-adjacent); so is the result. One pass over both lists,
// O(n + m); the extra memory is at most one entry per range of Removed.
// Defined for TAddress and TAddress6.
template <class TAddr>
void SubtractRangeList(std::vector<TBasicRange<TAddr>>& List,
                       const std::vector<TBasicRange<TAddr>>& Removed);

} // namespace zantel

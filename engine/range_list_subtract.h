// Range list subtraction: the addresses of one list that another does not cover.
#pragma once

#include "range_types.h"

#include <vector>

namespace zantel {

// The addresses of List that Removed does not cover. Both lists are optimised (ascending,
// disjoint, non-adjacent); so is the result. One pass over both lists: O(n + m).
// Defined for TAddress and TAddress6.
template <class TAddr>
std::vector<TBasicRange<TAddr>> SubtractRangeLists(const std::vector<TBasicRange<TAddr>>& List,
                                                   const std::vector<TBasicRange<TAddr>>& Removed);

} // namespace zantel

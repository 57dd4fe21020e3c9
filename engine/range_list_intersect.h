// Range list intersection: the addresses that two lists both cover.
#pragma once

#include "range_types.h"

#include <vector>

namespace zantel {

// The addresses covered by both A and B. Both lists are optimised (ascending, disjoint,
// non-adjacent); so is the result. One pass over both lists: O(n + m).
// Defined for TAddress and TAddress6.
template <class TAddr>
std::vector<TBasicRange<TAddr>> IntersectRangeLists(const std::vector<TBasicRange<TAddr>>& A,
                                                    const std::vector<TBasicRange<TAddr>>& B);

} // namespace zantel

// Range list optimiser: the shortest list that covers exactly the same addresses.
#pragma once

#include "range_types.h"

namespace zantel {

// Rewrites List (entries with First <= Last, in any order, overlaps and duplicates allowed) in
// place: the result is ascending, disjoint and non-adjacent, and covers the same addresses.
// O(n) time for large lists (in-place radix sort on First); no extra list is taken.
void OptimizeRangeList(TRangeList& List);

// True when List is ascending, disjoint and non-adjacent: what OptimizeRangeList produces and
// InvertRangeList requires.
bool IsOptimized(const TRangeList& List) noexcept;

} // namespace zantel

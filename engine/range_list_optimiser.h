// Range list optimiser: the shortest list that covers exactly the same addresses.
#pragma once

#include "range_types.h"

namespace zantel {

// Rewrites List (entries with First <= Last, in any order, overlaps and duplicates allowed) in
// place: the result is ascending, disjoint and non-adjacent, and covers the same addresses.
// O(n) time for large lists (radix sort on First), with a fixed scratch area of at most 512 KiB
// as the only extra memory.
void OptimizeRangeList(TRangeList& List);

// The same for IPv6: the result is ascending, disjoint and non-adjacent, and covers the same
// addresses. Sorts in place (radix sort on the bytes of First), with no extra list.
void OptimizeRangeList(TRangeList6& List);

// True when List is ascending, disjoint and non-adjacent: what OptimizeRangeList produces and
// InvertRangeList requires.
bool IsOptimized(const TRangeList& List) noexcept;
bool IsOptimized(const TRangeList6& List) noexcept;

} // namespace zantel

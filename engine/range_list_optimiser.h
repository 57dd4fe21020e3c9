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

// When the entries of [Begin, End) (each with First <= Last) are in ascending order of First,
// merges in place those that overlap or touch, leaving the blocks they form in order, and returns
// the end of those blocks; otherwise leaves the entries as they are and returns End. Either way
// they cover the same addresses, so a reader can call it on each batch of an ordered list, the
// list's last entry in front, and hand OptimizeRangeList a smaller list.
TRange* MergeAscendingRun(TRange* Begin, TRange* End) noexcept;

} // namespace zantel

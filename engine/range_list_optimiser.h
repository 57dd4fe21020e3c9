// SPDX-License-Identifier: MIT
// Range list optimiser: the shortest list that covers exactly the same addresses.
#pragma once

#include "range_types.h"

#include <functional>

namespace zantel {

// The order of a run of entries by First.
enum class TRunOrder : unsigned char { None, Ascending, Descending };

// Rewrites List (entries with First <= Last, in any order, overlaps and duplicates allowed) in
// place: the result is ascending, disjoint and non-adjacent, and covers the same addresses.
// O(n) time for large lists (radix sort on First), with a fixed scratch area of at most 512 KiB
// as the only extra memory.
void OptimizeRangeList(TRangeList& List);

// The same for IPv6: the result is ascending, disjoint and non-adjacent, and covers the same
// addresses. Sorts in place (radix sort on the bytes of First), with no extra list.
void OptimizeRangeList(TRangeList6& List);

// Runs two tasks and returns once both have run, maybe at once: how a caller lends the engine
// a second thread. Whatever First or Second throws is the caller's to pass on.
using TRunBoth =
    std::function<void(const std::function<void()>& First, const std::function<void()>& Second)>;

// OptimizeRangeList for IPv4, with the sort of a list of more than 65536 entries split into
// two tasks on independent parts of it, run by RunBoth (an empty RunBoth runs them in turn).
// The result is the same whichever runs first.
void OptimizeRangeList(TRangeList& List, const TRunBoth& RunBoth);

// OptimizeRangeList for IPv6, with the sort of a large list (from 16384 entries) split into two
// tasks on independent parts of it, run by RunBoth (an empty RunBoth runs them in turn). The
// result is the same whichever runs first. On 1M mixed IPv6 entries (bench/engine_bench,
// Optimize6TwoThreads) the calling thread's share falls from 36 to 25 ms; the wall time, 36
// against 33 to 37 ms, on a shared machine whose second core was mostly busy.
void OptimizeRangeList(TRangeList6& List, const TRunBoth& RunBoth);

// True when List is ascending, disjoint and non-adjacent: what OptimizeRangeList produces and
// InvertRangeList requires.
bool IsOptimized(const TRangeList& List) noexcept;
bool IsOptimized(const TRangeList6& List) noexcept;

// When the entries of [Begin, End) (each with First <= Last) are in ascending or in descending
// order of First, merges in place those that overlap or touch, leaving the blocks they form in
// the same order, disjoint and non-adjacent, and returns the end of those blocks, Order telling
// which order it was (entries that all start alike are Ascending). Otherwise
// leaves the entries as they are, returns End and sets Order to None. Either way they cover the
// same addresses: a reader calls it on each batch of a list, the list's last entry in front.
TRange* MergeOrderedRun(TRange* Begin, TRange* End, TRunOrder& Order) noexcept;
// The same, where [Floor, Begin) holds the blocks formed before the run (the list it goes on):
// a descending run's entry that reaches them joins them too, so that a descending list merged a
// run at a time is disjoint and non-adjacent throughout. Entries before Begin are changed only
// by such joining, and the blocks end where the returned pointer says.
TRange* MergeOrderedRun(TRange* Floor, TRange* Begin, TRange* End, TRunOrder& Order) noexcept;

} // namespace zantel

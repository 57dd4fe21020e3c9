// SPDX-License-Identifier: MIT
// Range list inverter: every address of the list's space (0.0.0.0 - 255.255.255.255, or
// :: - ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff for IPv6) that a list does not cover.
#pragma once

#include "range_types.h"

namespace zantel {

// Rewrites an optimised List (ascending, disjoint, non-adjacent) in place with its gaps, in
// ascending order: 0 to n+1 entries. An empty list stays empty. No extra list is taken.
void InvertRangeList(TRangeList& List);
void InvertRangeList(TRangeList6& List);

} // namespace zantel

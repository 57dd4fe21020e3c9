// Range list inverter: every address of 0.0.0.0 - 255.255.255.255 that a list does not cover.
#pragma once

#include "range_types.h"

namespace zantel {

// Rewrites an optimised List (ascending, disjoint, non-adjacent) in place with its gaps, in
// ascending order: 0 to n+1 entries. An empty list stays empty. No extra list is taken.
void InvertRangeList(TRangeList& List);

} // namespace zantel

// SPDX-License-Identifier: MIT
// The special-purpose address ranges: addresses that are never those of a host on the public
// Internet (this network, private use, loopback, link-local, documentation, multicast, ...).
#pragma once

#include "range_types.h"

#include <vector>

namespace zantel {

// The special-purpose ranges of the address type, optimised (ascending, disjoint,
// non-adjacent), so that leaving them out of a list is a subtraction. The blocks and their
// sources are listed in special_purpose_ranges.cpp.
template <class TAddr> const std::vector<TBasicRange<TAddr>>& SpecialPurposeRanges();
template <> const std::vector<TRange>& SpecialPurposeRanges<TAddress>();
template <> const std::vector<TRange6>& SpecialPurposeRanges<TAddress6>();

} // namespace zantel

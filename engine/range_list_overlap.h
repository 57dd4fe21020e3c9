// SPDX-License-Identifier: MIT
// Range list overlap: how many addresses two lists both cover, without building the list of
// them.
#pragma once

#include "range_list_count.h"
#include "range_types.h"

#include <vector>

namespace zantel {

// The number of addresses that both List and Other cover; both are optimised (ascending,
// disjoint, non-adjacent). One pass over both lists, O(n + m), no memory taken.
// Defined for TAddress and TAddress6.
template <class TAddr>
TAddressCount CountCommonAddresses(const std::vector<TBasicRange<TAddr>>& List,
                                   const std::vector<TBasicRange<TAddr>>& Other);

} // namespace zantel

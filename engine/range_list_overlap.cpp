// SPDX-License-Identifier: MIT
#include "range_list_overlap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zantel {

template <class TAddr>
TAddressCount CountCommonAddresses(const std::vector<TBasicRange<TAddr>>& List,
                                   const std::vector<TBasicRange<TAddr>>& Other) {
    // The pieces the two lists share are disjoint: in IPv4 they hold at most 2^32 addresses,
    // so a plain 64-bit sum holds their count; IPv6 needs the wide count.
    constexpr bool Narrow = std::is_same_v<TAddr, TAddress>;
    std::uint64_t Sum = 0;
    TAddressCount Count;
    std::size_t I = 0, J = 0;
    while (I < List.size() && J < Other.size()) {
        const TBasicRange<TAddr>& A = List[I];
        const TBasicRange<TAddr>& B = Other[J];
        const TAddr First = std::max(A.First, B.First);
        const TAddr Last = std::min(A.Last, B.Last);
        if (First <= Last) {
            if constexpr (Narrow)
                Sum += std::uint64_t{Last} - First + 1;
            else
                Count.AddRange({First, Last});
        }
        // The range that ends first meets nothing further; on a tie neither does.
        if (A.Last <= B.Last) ++I;
        if (B.Last <= A.Last) ++J;
    }
    if constexpr (Narrow) Count = TAddressCount(Sum);
    return Count;
}

template TAddressCount CountCommonAddresses(const std::vector<TRange>&, const std::vector<TRange>&);
template TAddressCount CountCommonAddresses(const std::vector<TRange6>&,
                                            const std::vector<TRange6>&);

} // namespace zantel

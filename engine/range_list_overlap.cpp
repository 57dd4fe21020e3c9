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
    const TBasicRange<TAddr>* A = List.data();
    const TBasicRange<TAddr>* const AEnd = A + List.size();
    const TBasicRange<TAddr>* B = Other.data();
    const TBasicRange<TAddr>* const BEnd = B + Other.size();
    if constexpr (std::is_same_v<TAddr, TAddress>) {
        // The pieces the two lists share are disjoint, so they hold at most 2^32 addresses: a
        // 64-bit sum holds their count. Written without a branch on the data, as random lists
        // would mispredict every one: the walk was 70% of comparar of 20 lists of 100,000.
        std::uint64_t Sum = 0;
        while (A != AEnd && B != BEnd) {
            const TAddress First = std::max(A->First, B->First);
            const TAddress Last = std::min(A->Last, B->Last);
            const std::uint64_t Size = std::uint64_t{Last} - First + 1;
            Sum += First <= Last ? Size : 0;
            // The range that ends first meets nothing further; on a tie neither does.
            const bool AEndsFirst = A->Last <= B->Last;
            const bool BEndsFirst = B->Last <= A->Last;
            A += AEndsFirst;
            B += BEndsFirst;
        }
        return TAddressCount(Sum);
    } else {
        TAddressCount Count;
        while (A != AEnd && B != BEnd) {
            const TAddr First = std::max(A->First, B->First);
            const TAddr Last = std::min(A->Last, B->Last);
            if (First <= Last) Count.AddRange({First, Last});
            const bool AEndsFirst = A->Last <= B->Last;
            const bool BEndsFirst = B->Last <= A->Last;
            A += AEndsFirst;
            B += BEndsFirst;
        }
        return Count;
    }
}

template TAddressCount CountCommonAddresses(const std::vector<TRange>&, const std::vector<TRange>&);
template TAddressCount CountCommonAddresses(const std::vector<TRange6>&,
                                            const std::vector<TRange6>&);

} // namespace zantel

// SPDX-License-Identifier: MIT
// The reference the prefix-block tests compare the engine with: the binary tree over the space
// descended from the whole space, keeping each node that lies inside the range and has an
// allowed length (the longest always is), in 128-bit arithmetic for both widths. With every
// length allowed these are the largest blocks inside the range; with fewer, no block of the
// answer can be replaced by fewer allowed ones.
#pragma once

#include "range_list_cidr.h"
#include "range_list_prefix_lengths.h"
#include "wide_integer.h"

#include <type_traits>
#include <vector>

namespace zantel::testing_support {

inline TWide Wide(TAddress A) {
    return A;
}
inline TWide Wide(TAddress6 A) {
    return {A.High, A.Low};
}
template <class TAddr> TAddr Narrow(TWide A) {
    if constexpr (std::is_same_v<TAddr, TAddress>)
        return static_cast<TAddress>(A.Low);
    else
        return {A.High, A.Low};
}

template <class TAddr>
void ReferenceBlocks(TWide First, TWide Last, TWide Node, unsigned HostBits,
                     const TPrefixLengths& Lengths, std::vector<TBasicPrefixBlock<TAddr>>& Out) {
    constexpr unsigned Bits = TAddressSpace<TAddr>::Bits;
    const TWide NodeLast = Node | (HostBits == 128 ? ~TWide{0} : (TWide{1} << HostBits) - 1);
    if (NodeLast < First || Node > Last) return;
    if (First <= Node && NodeLast <= Last && (HostBits == 0 || Lengths.test(Bits - HostBits))) {
        Out.push_back({Narrow<TAddr>(Node), Bits - HostBits});
        return;
    }
    ReferenceBlocks<TAddr>(First, Last, Node, HostBits - 1, Lengths, Out);
    ReferenceBlocks<TAddr>(First, Last, Node | TWide{1} << (HostBits - 1), HostBits - 1, Lengths,
                           Out);
}

// The blocks of the lengths Lengths allows that cover exactly Range, ascending.
template <class TAddr>
std::vector<TBasicPrefixBlock<TAddr>>
ReferenceBlocks(TBasicRange<TAddr> Range,
                const TPrefixLengths& Lengths = AllPrefixLengths<TAddr>()) {
    std::vector<TBasicPrefixBlock<TAddr>> Out;
    ReferenceBlocks<TAddr>(Wide(Range.First), Wide(Range.Last), 0, TAddressSpace<TAddr>::Bits,
                           Lengths, Out);
    return Out;
}

} // namespace zantel::testing_support

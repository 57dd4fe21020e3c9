// SPDX-License-Identifier: MIT
#include "special_purpose_ranges.h"

#include "range_list_cidr.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace zantel {

namespace {

// An IPv4 address from its four octets.
constexpr TAddress Address4(unsigned A, unsigned B, unsigned C, unsigned D) noexcept {
    return static_cast<TAddress>(A << 24 | B << 16 | C << 8 | D);
}

// An IPv6 address from its eight 16-bit groups.
constexpr TAddress6 Address6(std::uint64_t G0, std::uint64_t G1, std::uint64_t G2, std::uint64_t G3,
                             std::uint64_t G4 = 0, std::uint64_t G5 = 0, std::uint64_t G6 = 0,
                             std::uint64_t G7 = 0) noexcept {
    return {G0 << 48 | G1 << 32 | G2 << 16 | G3, G4 << 48 | G5 << 32 | G6 << 16 | G7};
}

// The blocks that are not globally reachable in the IANA IPv4 Special-Purpose Address
// Registry (RFC 6890, RFC 8190; https://www.iana.org/assignments/iana-ipv4-special-registry),
// and multicast, which that registry leaves to the IPv4 Multicast Address Space Registry
// (RFC 5771). Entries of the registry that are globally reachable (AS112, AMT, 6to4 relay
// anycast) are not here: lists of real hosts may name them. 192.0.0.0/24 is taken whole, as
// the bogon lists of the field do, although two of its anycast addresses (192.0.0.9,
// 192.0.0.10) are globally reachable.
constexpr TPrefixBlock SpecialPurpose4[] = {
    {Address4(0, 0, 0, 0), 8},          // "this network" (RFC 791 section 3.2)
    {Address4(10, 0, 0, 0), 8},         // private use (RFC 1918)
    {Address4(100, 64, 0, 0), 10},      // shared address space (RFC 6598)
    {Address4(127, 0, 0, 0), 8},        // loopback (RFC 1122 section 3.2.1.3)
    {Address4(169, 254, 0, 0), 16},     // link-local (RFC 3927)
    {Address4(172, 16, 0, 0), 12},      // private use (RFC 1918)
    {Address4(192, 0, 0, 0), 24},       // IETF protocol assignments (RFC 6890 section 2.1)
    {Address4(192, 0, 2, 0), 24},       // documentation, TEST-NET-1 (RFC 5737)
    {Address4(192, 168, 0, 0), 16},     // private use (RFC 1918)
    {Address4(198, 18, 0, 0), 15},      // benchmarking (RFC 2544)
    {Address4(198, 51, 100, 0), 24},    // documentation, TEST-NET-2 (RFC 5737)
    {Address4(203, 0, 113, 0), 24},     // documentation, TEST-NET-3 (RFC 5737)
    {Address4(224, 0, 0, 0), 4},        // multicast (RFC 5771)
    {Address4(240, 0, 0, 0), 4},        // reserved (RFC 1112 section 4)
    {Address4(255, 255, 255, 255), 32}, // limited broadcast (RFC 919 section 7, RFC 8190)
};

// The blocks that are not globally reachable in the IANA IPv6 Special-Purpose Address
// Registry (RFC 6890, RFC 8190; https://www.iana.org/assignments/iana-ipv6-special-registry),
// with the NAT64 well-known prefix (routable only through a translator) and multicast, which
// that registry leaves to the IPv6 Address Space registry (RFC 4291 section 2.7).
// 2001::/23 is taken whole, like 192.0.0.0/24 for IPv4, which also covers TEREDO
// (2001::/32), benchmarking (2001:2::/48) and ORCHID (2001:10::/28, 2001:20::/28).
constexpr TPrefixBlock6 SpecialPurpose6[] = {
    {Address6(0, 0, 0, 0, 0, 0, 0, 0), 128},         // unspecified (RFC 4291)
    {Address6(0, 0, 0, 0, 0, 0, 0, 1), 128},         // loopback (RFC 4291)
    {Address6(0, 0, 0, 0, 0, 0xffff, 0, 0), 96},     // IPv4-mapped (RFC 4291)
    {Address6(0x64, 0xff9b, 0, 0, 0, 0, 0, 0), 96},  // IPv4-IPv6 translation (RFC 6052)
    {Address6(0x64, 0xff9b, 1, 0, 0, 0, 0, 0), 48},  // local-use IPv4-IPv6 translation (RFC 8215)
    {Address6(0x100, 0, 0, 0, 0, 0, 0, 0), 64},      // discard-only (RFC 6666)
    {Address6(0x2001, 0, 0, 0, 0, 0, 0, 0), 23},     // IETF protocol assignments (RFC 2928)
    {Address6(0x2001, 0xdb8, 0, 0, 0, 0, 0, 0), 32}, // documentation (RFC 3849)
    {Address6(0x3fff, 0, 0, 0, 0, 0, 0, 0), 20},     // documentation (RFC 9637)
    {Address6(0x5f00, 0, 0, 0, 0, 0, 0, 0), 16},     // segment routing SIDs (RFC 9602)
    {Address6(0xfc00, 0, 0, 0, 0, 0, 0, 0), 7},      // unique local (RFC 4193)
    {Address6(0xfe80, 0, 0, 0, 0, 0, 0, 0), 10},     // link-local unicast (RFC 4291)
    {Address6(0xff00, 0, 0, 0, 0, 0, 0, 0), 8},      // multicast (RFC 4291 section 2.7)
};

// The blocks as an optimised list: sorted, then overlapping and touching ranges joined.
template <class TAddr, std::size_t Count>
std::vector<TBasicRange<TAddr>> Optimised(const TBasicPrefixBlock<TAddr> (&Blocks)[Count]) {
    std::vector<TBasicRange<TAddr>> Ranges;
    for (const TBasicPrefixBlock<TAddr>& Block : Blocks)
        Ranges.push_back(BlockRange(Block));
    std::sort(Ranges.begin(), Ranges.end(),
              [](const auto& A, const auto& B) { return A.First < B.First; });
    std::vector<TBasicRange<TAddr>> Result;
    for (const TBasicRange<TAddr>& Range : Ranges) {
        if (!Result.empty() && (Result.back().Last == TAddressSpace<TAddr>::Max ||
                                Range.First <= NextAddress(Result.back().Last)))
            Result.back().Last = std::max(Result.back().Last, Range.Last);
        else
            Result.push_back(Range);
    }
    return Result;
}

} // namespace

template <> const std::vector<TRange>& SpecialPurposeRanges<TAddress>() {
    static const std::vector<TRange> Ranges = Optimised(SpecialPurpose4);
    return Ranges;
}

template <> const std::vector<TRange6>& SpecialPurposeRanges<TAddress6>() {
    static const std::vector<TRange6> Ranges = Optimised(SpecialPurpose6);
    return Ranges;
}

} // namespace zantel

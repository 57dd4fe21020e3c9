#include "address_spaces.h"
#include "address_text.h"
#include "range_list_count.h"
#include "special_purpose_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace zantel {
namespace {

using testing_support::IsOptimisedList;

template <class TAddr> bool IsSpecial(TAddr Address) {
    const auto& List = SpecialPurposeRanges<TAddr>();
    return std::any_of(List.begin(), List.end(), [&](const TBasicRange<TAddr>& Range) {
        return Range.First <= Address && Address <= Range.Last;
    });
}

TAddress6 A6(std::uint64_t G0, std::uint64_t G1, std::uint64_t G2, std::uint64_t G3,
             std::uint64_t G4, std::uint64_t G5, std::uint64_t G6, std::uint64_t G7) {
    return {G0 << 48 | G1 << 32 | G2 << 16 | G3, G4 << 48 | G5 << 32 | G6 << 16 | G7};
}

TEST(SpecialPurposeRanges, IPv4) {
    const TRangeList& List = SpecialPurposeRanges<TAddress>();
    EXPECT_TRUE(IsOptimisedList(List));
    // The ranges and addresses of the blocks once joined, as Python's ipaddress counts them.
    EXPECT_EQ(List.size(), 13u);
    EXPECT_EQ(CountAddresses(List).ToString(), "592708608");
    for (const char* Inside :
         {"0.0.0.0",         "0.255.255.255", "10.0.0.0",    "10.255.255.255",  "100.64.0.0",
          "100.127.255.255", "127.0.0.1",     "169.254.1.1", "172.16.0.0",      "172.31.255.255",
          "192.0.0.9",       "192.0.2.1",     "192.168.1.1", "198.18.0.0",      "198.19.255.255",
          "198.51.100.7",    "203.0.113.255", "224.0.0.1",   "239.255.255.255", "240.0.0.0",
          "255.255.255.255"})
        EXPECT_TRUE(IsSpecial(StrToAddr(Inside))) << Inside;
    for (const char* Outside :
         {"1.0.0.0", "8.8.8.8", "9.255.255.255", "11.0.0.0", "100.63.255.255", "100.128.0.0",
          "126.255.255.255", "128.0.0.0", "172.15.255.255", "172.32.0.0", "192.0.1.0",
          "192.88.99.1", "192.169.0.0", "198.17.255.255", "198.20.0.0", "223.255.255.255"})
        EXPECT_FALSE(IsSpecial(StrToAddr(Outside))) << Outside;
}

TEST(SpecialPurposeRanges, IPv6) {
    const TRangeList6& List = SpecialPurposeRanges<TAddress6>();
    EXPECT_TRUE(IsOptimisedList(List));
    EXPECT_EQ(List.size(), 12u);
    EXPECT_EQ(CountAddresses(List).ToString(), "4325548445761748603164230797781630978");
    const TAddress6 Inside[] = {
        MinAddress6,                                  // ::
        A6(0, 0, 0, 0, 0, 0, 0, 1),                   // ::1
        A6(0, 0, 0, 0, 0, 0xffff, 0xc000, 0x0201),    // ::ffff:192.0.2.1
        A6(0x64, 0xff9b, 0, 0, 0, 0, 0xc633, 0x6407), // 64:ff9b::198.51.100.7
        A6(0x100, 0, 0, 0, 0xffff, 0xffff, 0xffff, 0xffff),
        A6(0x2001, 0x1ff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff),
        A6(0x2001, 0xdb8, 0, 0, 0, 0, 0, 1),
        A6(0xfc00, 0, 0, 0, 0, 0, 0, 0),
        A6(0xfdff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff),
        A6(0xfe80, 0, 0, 0, 0, 0, 0, 1),
        A6(0xff02, 0, 0, 0, 0, 0, 0, 1),
        MaxAddress6,
    };
    for (const TAddress6& Address : Inside)
        EXPECT_TRUE(IsSpecial(Address)) << Address;
    const TAddress6 Outside[] = {
        A6(0, 0, 0, 0, 0, 0, 0, 2),
        A6(0x100, 0, 0, 1, 0, 0, 0, 0),
        A6(0x2001, 0x200, 0, 0, 0, 0, 0, 0),
        A6(0x2001, 0x4860, 0x4860, 0, 0, 0, 0, 0x8888),
        A6(0x2002, 0, 0, 0, 0, 0, 0, 1),
        A6(0x2606, 0x4700, 0, 0, 0, 0, 0, 0x1111),
        A6(0xfe00, 0, 0, 0, 0, 0, 0, 0),
        A6(0xfec0, 0, 0, 0, 0, 0, 0, 1),
        A6(0xfeff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff),
    };
    for (const TAddress6& Address : Outside)
        EXPECT_FALSE(IsSpecial(Address)) << Address;
}

} // namespace
} // namespace zantel

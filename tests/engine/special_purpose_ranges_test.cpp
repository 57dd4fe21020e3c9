// SPDX-License-Identifier: MIT
#include "address_spaces.h"
#include "address_text.h"
#include "range_list_count.h"
#include "special_purpose_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zantel {
namespace {

using testing_support::IsOptimisedList;

template <class TAddr> bool IsSpecial(TAddr Address) {
    const auto& List = SpecialPurposeRanges<TAddr>();
    return std::any_of(List.begin(), List.end(), [&](const TBasicRange<TAddr>& Range) {
        return Range.First <= Address && Address <= Range.Last;
    });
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
    // Compared as text because the total needs more than 64 bits: ff00::/8 alone holds 2^120
    // addresses.
    EXPECT_EQ(CountAddresses(List).ToString(), "4325548445761748603164230797781630978");
    for (const char* Inside :
         {"::", "::1", "::ffff:192.0.2.1", "64:ff9b::198.51.100.7", "64:ff9b:1::1",
          "100::ffff:ffff:ffff:ffff", "2001:1ff:ffff:ffff:ffff:ffff:ffff:ffff", "2001:db8::1",
          "3fff:fff::1", "5f00::1", "fc00::", "fdff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "fe80::1",
          "febf::1", "ff02::1", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"})
        EXPECT_TRUE(IsSpecial(StrToAddr6(Inside))) << Inside;
    // 2001:200:: directly follows 2001:1ff:ffff:ffff:ffff:ffff:ffff:ffff, the last address of
    // 2001::/23 tested above, and ::2 directly follows the pair :: and ::1.
    for (const char* Outside : {"::2", "::fffe:0:0", "64:ff9b::1:0:0", "100:0:0:1::", "2001:200::",
                                "2001:4860:4860::8888", "2002::1", "2606:4700::1111",
                                "3fff:1000::", "5f01::", "fbff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
                                "fe00::", "fec0::1", "feff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"})
        EXPECT_FALSE(IsSpecial(StrToAddr6(Outside))) << Outside;
}

} // namespace
} // namespace zantel

// SPDX-License-Identifier: MIT
#include "address_spaces.h"
#include "range_list_count.h"
#include "wide_integer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zantel {
namespace {

using testing_support::FromBottom;
using testing_support::FromTop;

TEST(TAddressCount, WritesTheExactDecimal) {
    const TRange6 Whole6{MinAddress6, MaxAddress6};
    const auto Text = [](const TAddressCount& Count) { return Count.ToString(); };
    EXPECT_EQ(Text(TAddressCount()), "0");
    EXPECT_EQ(Text(TAddressCount(1)), "1");
    // This and the next value step from 19 to 20 digits. The second is a one followed by nineteen
    // zeros, so a conversion that lost zeros after the first digit would show.
    EXPECT_EQ(Text(TAddressCount(9999999999999999999u)), "9999999999999999999");
    EXPECT_EQ(Text(TAddressCount(10000000000000000000u)), "10000000000000000000");
    EXPECT_EQ(Text(TAddressCount(~std::uint64_t{0})), "18446744073709551615");
    EXPECT_EQ(Text(TAddressCount().AddRange(TRange{MinAddress, MaxAddress})), "4294967296");
    // 2^64: the carry out of the low half.
    EXPECT_EQ(Text(TAddressCount().AddRange(TRange6{{0, 0}, {0, ~std::uint64_t{0}}})),
              "18446744073709551616");
    // The whole IPv6 space holds 2^128 addresses, one more than 128 bits can express, so the count
    // needs its third limb here.
    EXPECT_EQ(Text(TAddressCount().AddRange(Whole6)), "340282366920938463463374607431768211456");
    EXPECT_EQ(Text(TAddressCount().AddRange(TRange6{{0, 1}, MaxAddress6})),
              "340282366920938463463374607431768211455");
    // Sums carry from one 64-bit limb to the next and into the third.
    TAddressCount Twice;
    // AddRange returns the count it changed, so calls chain. The total is 2^129.
    Twice.AddRange(Whole6).AddRange(Whole6);
    EXPECT_EQ(Text(Twice), "680564733841876926926749214863536422912");
    TAddressCount Sum(~std::uint64_t{0});
    Sum += TAddressCount(1);
    EXPECT_EQ(Text(Sum), "18446744073709551616");
    // Sum is 2^64 and has the larger middle limb, 1 against 0, while Twice has the larger top
    // limb. The comparison is right only if it decides from the top limb down.
    EXPECT_GT(Twice, Sum);
    EXPECT_EQ(TAddressCount(5), TAddressCount().AddRange(TRange{10, 14}));
}

TEST(TAddressCount, SubtractionBorrowsAcrossLimbs) {
    const TRange6 Whole6{MinAddress6, MaxAddress6};
    // Count is taken by value, so the subtraction works on a copy and Twice and Whole keep their
    // values for the later checks.
    const auto Minus = [](TAddressCount Count, const TAddressCount& Other) {
        return (Count -= Other).ToString();
    };
    TAddressCount Twice;
    Twice.AddRange(Whole6).AddRange(Whole6);
    const TAddressCount Whole = TAddressCount().AddRange(Whole6);
    EXPECT_EQ(Minus(Twice, Whole), "340282366920938463463374607431768211456");
    // Both lower limbs of 2^128 are zero, so taking away 1 borrows through them from the third and
    // leaves them all ones.
    EXPECT_EQ(Minus(Whole, TAddressCount(1)), "340282366920938463463374607431768211455");
    EXPECT_EQ(Minus(Whole, Whole), "0");
    TAddressCount Power64(~std::uint64_t{0});
    Power64 += TAddressCount(1);
    EXPECT_EQ(Minus(Power64, TAddressCount(1)), "18446744073709551615");
    EXPECT_EQ(Minus(TAddressCount(7), TAddressCount(7)), "0");
}

TEST(CountAddresses, TheEndsOfEachSpace) {
    EXPECT_EQ(CountAddresses(TRangeList{}).ToString(), "0");
    EXPECT_EQ(CountAddresses(TRangeList{{MinAddress, MaxAddress}}).ToString(), "4294967296");
    EXPECT_EQ(CountAddresses(TRangeList{{0, 0}, {MaxAddress, MaxAddress}}).ToString(), "2");
    EXPECT_EQ(CountAddresses(TRangeList{{1, MaxAddress - 1}}).ToString(), "4294967294");
    EXPECT_EQ(CountAddresses(TRangeList6{{MinAddress6, MaxAddress6}}).ToString(),
              "340282366920938463463374607431768211456");
    EXPECT_EQ(CountAddresses(TRangeList6{{MinAddress6, MinAddress6}, {MaxAddress6, MaxAddress6}})
                  .ToString(),
              "2");
    // Dropping both end addresses leaves 2^128 - 2.
    EXPECT_EQ(
        CountAddresses(TRangeList6{{FromBottom<TAddress6>(1), FromTop<TAddress6>(1)}}).ToString(),
        "340282366920938463463374607431768211454");
}

TEST(CountAddresses, RandomIPv6ListsMatchWideArithmetic) {
    using testing_support::TWide;
    std::mt19937_64 Random(128);
    for (int Round = 0; Round < 200; ++Round) {
        TRangeList6 List;
        TWide Expected = 0;
        for (int I = 0; I < 20; ++I) {
            // First.High is below 2^56 and the amount added to it below 2^48, so Last.High cannot
            // overflow. Twenty such ranges also sum to less than 2^128, which keeps Expected
            // exact.
            TAddress6 First{Random() >> 8, Random()}, Last{First.High + (Random() >> 16), Random()};
            // Last can be the smaller only when nothing was added to the high half and its low
            // half came out lower.
            if (Last < First) std::swap(First, Last);
            List.push_back({First, Last});
            // Both ends belong to the range, hence the 1. Entries are neither sorted nor merged,
            // and an address in two of them counts twice on both sides of the comparison.
            Expected += (TWide{Last.High, Last.Low} - TWide{First.High, First.Low}) + 1;
        }
        EXPECT_EQ(CountAddresses(List).ToString(), Expected.ToDecimal());
    }
}

TEST(CountPrefixBlocks, SumsTheFewestBlocksOfEachEntry) {
    EXPECT_EQ(CountPrefixBlocks(TRangeList{}), 0u);
    EXPECT_EQ(CountPrefixBlocks(TRangeList{{MinAddress, MaxAddress}}), 1u);
    EXPECT_EQ(CountPrefixBlocks(TRangeList{{1, MaxAddress - 1}}), 62u);
    // The entries 0 and 1-6 touch but are split separately, into one block and four. Merged as 0-6
    // they would need only three.
    EXPECT_EQ(CountPrefixBlocks(TRangeList{{0, 0}, {1, 6}, {MaxAddress, MaxAddress}}),
              1u + 4u + 1u);
    EXPECT_EQ(CountPrefixBlocks(TRangeList6{{MinAddress6, MaxAddress6}}), 1u);
    EXPECT_EQ(CountPrefixBlocks(TRangeList6{{FromBottom<TAddress6>(1), FromTop<TAddress6>(1)}}),
              254u);
}

} // namespace
} // namespace zantel

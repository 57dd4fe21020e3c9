// SPDX-License-Identifier: MIT
#include "address_spaces.h"
#include "address_text.h"
#include "prefix_block_reference.h"
#include "range_list_cidr.h"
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

// Blocks are stored in the order the callback receives them, so comparing with an expected vector
// checks the ascending order as well as the set of blocks.
template <class TAddr> std::vector<TBasicPrefixBlock<TAddr>> Blocks(TBasicRange<TAddr> Range) {
    std::vector<TBasicPrefixBlock<TAddr>> Result;
    ForEachPrefixBlock(Range,
                       [&](const TBasicPrefixBlock<TAddr>& Block) { Result.push_back(Block); });
    return Result;
}

// The largest blocks of the binary tree over the space that lie inside the range.
template <class TAddr> std::vector<TBasicPrefixBlock<TAddr>> Reference(TBasicRange<TAddr> Range) {
    // Leaving out the second argument allows every prefix length, which is what makes the
    // reference comparable with the unrestricted split.
    return testing_support::ReferenceBlocks(Range);
}

TAddress A4(const char* Text) {
    return StrToAddr(Text);
}

// Expected lists the blocks in ascending address order as pairs of first address and prefix
// length.
struct TCase4 {
    const char* Name;
    TRange Range;
    std::vector<TPrefixBlock> Expected;
};

TEST(ForEachPrefixBlock, IPv4AtTheEndsOfTheSpace) {
    const TCase4 Cases[] = {
        {"whole space", {MinAddress, MaxAddress}, {{0, 0}}},
        {"lower half", {0, A4("127.255.255.255")}, {{0, 1}}},
        {"upper half", {A4("128.0.0.0"), MaxAddress}, {{A4("128.0.0.0"), 1}}},
        {"first address", {0, 0}, {{0, 32}}},
        {"last address", {MaxAddress, MaxAddress}, {{MaxAddress, 32}}},
        {"the two last addresses", {MaxAddress - 1, MaxAddress}, {{MaxAddress - 1, 31}}},
        {"a /24 one short",
         {A4("10.0.0.0"), A4("10.0.0.254")},
         {{A4("10.0.0.0"), 25},
          {A4("10.0.0.128"), 26},
          {A4("10.0.0.192"), 27},
          {A4("10.0.0.224"), 28},
          {A4("10.0.0.240"), 29},
          {A4("10.0.0.248"), 30},
          {A4("10.0.0.252"), 31},
          {A4("10.0.0.254"), 32}}},
        {"a /24 less its first",
         {A4("10.0.0.1"), A4("10.0.0.255")},
         {{A4("10.0.0.1"), 32},
          {A4("10.0.0.2"), 31},
          {A4("10.0.0.4"), 30},
          {A4("10.0.0.8"), 29},
          {A4("10.0.0.16"), 28},
          {A4("10.0.0.32"), 27},
          {A4("10.0.0.64"), 26},
          {A4("10.0.0.128"), 25}}},
        {"inner split",
         {A4("10.0.0.1"), A4("10.0.0.6")},
         {{A4("10.0.0.1"), 32}, {A4("10.0.0.2"), 31}, {A4("10.0.0.4"), 31}, {A4("10.0.0.6"), 32}}},
        {"aligned block", {A4("192.168.1.0"), A4("192.168.1.255")}, {{A4("192.168.1.0"), 24}}},
    };
    // The "/24 one short" case holds 255 addresses, 128 + 64 + 32 + 16 + 8 + 4 + 2 + 1, hence one
    // block for each length from 25 to 32. In "inner split", .1 is odd and stands alone, .2-.3 and
    // .4-.5 are pairs, and .4 cannot open a /30 because that would run to .7, past the end at .6.
    for (const TCase4& Case : Cases) {
        EXPECT_EQ(Blocks(Case.Range), Case.Expected) << Case.Name;
        // The reference has to meet the same hand-written answers, which gives the random tests
        // below a checked yardstick.
        EXPECT_EQ(Reference(Case.Range), Case.Expected) << Case.Name;
    }
}

// Ranges one address short of the whole space, at either end, and short at both ends: one
// block per host-bit count (two for the last), ascending.
template <class TAddr> void CheckNearlyWholeSpace() {
    constexpr unsigned Bits = TAddressSpace<TAddr>::Bits;
    const TAddr Min = TAddressSpace<TAddr>::Min, Max = TAddressSpace<TAddr>::Max;

    // Without its last address the space holds 2^Bits - 1 addresses, the sum of all powers of two
    // below 2^Bits. That gives one block of each size, largest first, with lengths 1, 2 and so on
    // up to Bits.
    const auto AllButLast = Blocks<TAddr>({Min, PreviousAddress(Max)});
    // This must be ASSERT and not EXPECT, because the loop below indexes Bits elements and would
    // read past the end of a shorter result.
    ASSERT_EQ(AllButLast.size(), Bits);
    for (unsigned I = 0; I < Bits; ++I)
        EXPECT_EQ(AllButLast[I].Length, I + 1);
    EXPECT_EQ(AllButLast.front().First, Min);
    EXPECT_EQ(AllButLast.back(), (TBasicPrefixBlock<TAddr>{PreviousAddress(Max), Bits}));

    // The mirror image: blocks grow away from the missing first address, so lengths fall from Bits
    // to 1 and the last block is the upper half of the space.
    const auto AllButFirst = Blocks<TAddr>({NextAddress(Min), Max});
    ASSERT_EQ(AllButFirst.size(), Bits);
    for (unsigned I = 0; I < Bits; ++I)
        EXPECT_EQ(AllButFirst[I].Length, Bits - I);
    EXPECT_EQ(AllButFirst.front(), (TBasicPrefixBlock<TAddr>{NextAddress(Min), Bits}));
    EXPECT_EQ(AllButFirst.back().Length, 1u);

    const auto AllButEnds = Blocks<TAddr>({NextAddress(Min), PreviousAddress(Max)});
    // The split falls in the middle of the space. Each half lacks one address and needs Bits - 1
    // blocks, so the total is 62 for IPv4 and 254 for IPv6.
    EXPECT_EQ(AllButEnds.size(), 2 * Bits - 2);
    EXPECT_EQ(AllButEnds, Reference<TAddr>({NextAddress(Min), PreviousAddress(Max)}));

    // The whole space holds 2^Bits addresses, one more than the largest value of the address type,
    // so a size computed in that type would wrap to zero.
    EXPECT_EQ(Blocks<TAddr>({Min, Max}), (std::vector<TBasicPrefixBlock<TAddr>>{{Min, 0}}));
    EXPECT_EQ(Blocks<TAddr>({Max, Max}), (std::vector<TBasicPrefixBlock<TAddr>>{{Max, Bits}}));
    EXPECT_EQ(Blocks<TAddr>({Min, Min}), (std::vector<TBasicPrefixBlock<TAddr>>{{Min, Bits}}));
}

TEST(ForEachPrefixBlock, NearlyTheWholeSpace) {
    CheckNearlyWholeSpace<TAddress>();
    CheckNearlyWholeSpace<TAddress6>();
}

TEST(ForEachPrefixBlock, IPv6AtTheEndsOfTheSpace) {
    // UpperHalf is 2^127, only the top bit set, and LowerHalfLast is the address just before it,
    // made by shifting the top bit out of an all-ones high half.
    const TAddress6 UpperHalf{std::uint64_t{1} << 63, 0};
    const TAddress6 LowerHalfLast{~std::uint64_t{0} >> 1, ~std::uint64_t{0}};
    EXPECT_EQ(Blocks<TAddress6>({MinAddress6, LowerHalfLast}),
              (std::vector<TPrefixBlock6>{{MinAddress6, 1}}));
    EXPECT_EQ(Blocks<TAddress6>({UpperHalf, MaxAddress6}),
              (std::vector<TPrefixBlock6>{{UpperHalf, 1}}));
    // The two 64-bit halves meet: ::ffff:ffff:ffff:ffff to 0:0:0:1:: is two /128s, and the
    // lower half of the space's /64s next to it.
    EXPECT_EQ(Blocks<TAddress6>({{0, ~std::uint64_t{0}}, {1, 0}}),
              (std::vector<TPrefixBlock6>{{{0, ~std::uint64_t{0}}, 128}, {{1, 0}, 128}}));
    // The /64s numbered 1 and 2 are adjacent but stay separate, since a /63 must start at an even
    // number. Numbers 0 and 1, in the next check, do join into one.
    EXPECT_EQ(Blocks<TAddress6>({{1, 0}, {2, ~std::uint64_t{0}}}),
              (std::vector<TPrefixBlock6>{{{1, 0}, 64}, {{2, 0}, 64}}));
    EXPECT_EQ(Blocks<TAddress6>({{0, 0}, {1, ~std::uint64_t{0}}}),
              (std::vector<TPrefixBlock6>{{{0, 0}, 63}}));
}

// Random ranges, many of them near the ends of the space or crossing a 64-bit boundary, agree
// with the reference; each block's range is the block, and SinglePrefixLength says whether the
// range is one block.
template <class TAddr> void CheckRandomRanges(std::mt19937_64& Random) {
    const auto Pick = [&]() -> TAddr {
        const std::uint64_t Near = Random() % 5000;
        // A quarter of the picks fall within 5000 addresses of the bottom, a quarter within 5000
        // of the top, and the other half anywhere.
        switch (Random() % 4) {
        case 0:
            return FromBottom<TAddr>(Near);
        case 1:
            return FromTop<TAddr>(Near);
        default:
            // For IPv6 one pick in three takes a high half from 0 to 3, so that two picks often
            // land in the same or nearby /64s and the range crosses few 64-bit boundaries.
            if constexpr (std::is_same_v<TAddr, TAddress>)
                return static_cast<TAddress>(Random());
            else
                return {Random() % 3 == 0 ? Random() % 4 : Random(), Random()};
        }
    };
    for (int Round = 0; Round < 3000; ++Round) {
        TAddr First = Pick(), Last = Pick();
        // The two picks come in any order, while a range needs First not above Last.
        if (Last < First) std::swap(First, Last);
        const TBasicRange<TAddr> Range{First, Last};
        const auto Actual = Blocks(Range);
        ASSERT_EQ(Actual, Reference(Range)) << Range;
        for (const auto& Block : Actual) {
            const TBasicRange<TAddr> Covered = BlockRange(Block);
            EXPECT_EQ(Covered.First, Block.First);
            // Comparing with a filled optional fails both for a wrong length and for an empty
            // result.
            EXPECT_EQ(SinglePrefixLength(Covered), std::optional<unsigned>(Block.Length));
        }
        // The split uses the fewest blocks, so it has exactly one when the range is itself a
        // block. SinglePrefixLength must have a value in that case and in no other.
        EXPECT_EQ(SinglePrefixLength(Range).has_value(), Actual.size() == 1) << Range;
        EXPECT_EQ(CountPrefixBlocks(std::vector<TBasicRange<TAddr>>{Range}), Actual.size())
            << Range;
    }
}

TEST(ForEachPrefixBlock, RandomRangesMatchTheReference) {
    std::mt19937_64 Random(20240601);
    // One generator serves both calls, so the IPv6 ranges depend on how many numbers the IPv4
    // rounds drew. Changing Pick or the round count changes them too.
    CheckRandomRanges<TAddress>(Random);
    CheckRandomRanges<TAddress6>(Random);
}

TEST(WritePrefixLines, WritesEachBlockAsWritePrefixLineDoes) {
    // The expected text is built one block at a time through WritePrefixLine, so this test
    // compares the two writers; the line format itself is checked in the next test.
    const auto Reference = [](const TRange& Range) {
        std::string Text;
        ForEachPrefixBlock(Range, [&](const TPrefixBlock& Block) {
            char Line[MaxPrefixLineLength];
            Text.append(Line, WritePrefixLine(Block, Line));
        });
        return Text;
    };
    const auto Written = [](const TRange& Range) {
        // The buffer has to hold all lines of the longest split, which is 1 to MaxAddress - 1 with
        // 62 blocks.
        char Lines[MaxPrefixLinesLength];
        return std::string(Lines, WritePrefixLines(Range, Lines));
    };
    // The ends of the space, the whole space and the longest splits.
    const std::vector<TRange> Edges = {{0, 0},
                                       {0, MaxAddress},
                                       {MaxAddress, MaxAddress},
                                       {0, MaxAddress - 1},
                                       {1, MaxAddress},
                                       {1, MaxAddress - 1},
                                       {0x80000000, MaxAddress},
                                       {0x7FFFFFFF, 0x80000000},
                                       {5, 5},
                                       {0x0A000000, 0x0AFFFFFF}};
    for (const TRange& Range : Edges)
        EXPECT_EQ(Written(Range), Reference(Range)) << Range.First << "-" << Range.Last;
    std::mt19937 Engine(99);
    for (int I = 0; I < 20000; ++I) {
        const TAddress A = static_cast<TAddress>(Engine()), B = static_cast<TAddress>(Engine());
        // Every third range may span any distance, the others fewer than 5000 addresses, so short
        // splits are tried as often as they deserve beside long ones.
        const TAddress Span = I % 3 == 0 ? B : B % 5000;
        // The room left above A is compared before adding, because A + Span could wrap round to a
        // small address. With A = MaxAddress - 1 and Span = 10 the room is 1, so the range ends at
        // MaxAddress.
        const TRange Range{A, MaxAddress - A < Span ? MaxAddress : A + Span};
        ASSERT_EQ(Written(Range), Reference(Range)) << Range.First << "-" << Range.Last;
    }
}

TEST(WritePrefixLine, WritesAddressSlashLength) {
    char Buffer[MaxPrefixLineLength];
    const auto Text = [&](const TPrefixBlock& Block) {
        // The string is bounded by what WritePrefixLine returns, not by a terminating null.
        return std::string(Buffer, WritePrefixLine(Block, Buffer));
    };
    EXPECT_EQ(Text({MaxAddress, 32}), "255.255.255.255/32\n");
    EXPECT_EQ(Text({0, 0}), "0.0.0.0/0\n");
    EXPECT_EQ(Text({A4("10.0.0.0"), 8}), "10.0.0.0/8\n");
    char Buffer6[MaxPrefixLine6Length];
    const auto Text6 = [&](const TPrefixBlock6& Block) {
        return std::string(Buffer6, WritePrefixLine(Block, Buffer6));
    };
    EXPECT_EQ(Text6({MinAddress6, 0}), "::/0\n");
    // No IPv6 line is longer than this: 39 characters of address, the slash, three digits and the
    // newline, 44 in all.
    EXPECT_EQ(Text6({MaxAddress6, 128}), "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff/128\n");
    EXPECT_EQ(Text6({StrToAddr6("::ffff:0:0"), 96}), "::ffff:0.0.0.0/96\n");
    EXPECT_EQ(Text6({StrToAddr6("2001:db8::"), 32}), "2001:db8::/32\n");
    static_assert(MaxPrefixLineLengthOf<TAddress> == MaxPrefixLineLength);
    static_assert(MaxPrefixLineLengthOf<TAddress6> == MaxPrefixLine6Length);
    // Three characters are just enough for the longest length, 128, and leave no room for a
    // terminating null.
    char Length[3];
    EXPECT_EQ(std::string(Length, WritePrefixLength(128, Length)), "128");
    EXPECT_EQ(std::string(Length, WritePrefixLength(100, Length)), "100");
    EXPECT_EQ(std::string(Length, WritePrefixLength(64, Length)), "64");
}

} // namespace
} // namespace zantel

// SPDX-License-Identifier: MIT
#include "address_spaces.h"
#include "prefix_block_reference.h"
#include "range_list_prefix_lengths.h"
#include "wide_integer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace zantel {
namespace {

using testing_support::FromBottom;
using testing_support::FromTop;
using testing_support::TWide;

template <class TAddr>
std::vector<TBasicPrefixBlock<TAddr>> Blocks(TBasicRange<TAddr> Range,
                                             const TPrefixLengths& Lengths) {
    std::vector<TBasicPrefixBlock<TAddr>> Result;
    ForEachAllowedBlock(Range, Lengths,
                        [&](const TBasicPrefixBlock<TAddr>& Block) { Result.push_back(Block); });
    return Result;
}

template <class TAddr>
std::vector<TBasicPrefixBlock<TAddr>> Reference(TBasicRange<TAddr> Range,
                                                const TPrefixLengths& Lengths) {
    return testing_support::ReferenceBlocks(Range, Lengths);
}

TPrefixLengths Only(std::initializer_list<unsigned> Allowed) {
    TPrefixLengths Lengths;
    for (const unsigned Length : Allowed)
        Lengths.set(Length);
    return Lengths;
}

// The whole space and its ends, where a split block's last part is the space's last address.
template <class TAddr> void CheckEnds() {
    constexpr unsigned Bits = TAddressSpace<TAddr>::Bits;
    const TAddr Min = TAddressSpace<TAddr>::Min, Max = TAddressSpace<TAddr>::Max;
    const TBasicRange<TAddr> Whole{Min, Max};
    EXPECT_EQ(Blocks(Whole, Only({2})).size(), 4u);
    EXPECT_EQ(Blocks(Whole, Only({2})).back().Length, 2u);
    EXPECT_EQ(Blocks(Whole, Only({0})), Reference(Whole, Only({0})));
    // The two last addresses with no /Bits-1: two single addresses, the last one Max.
    const TBasicRange<TAddr> Top{PreviousAddress(Max), Max};
    EXPECT_EQ(Blocks(Top, Only({})),
              (std::vector<TBasicPrefixBlock<TAddr>>{{PreviousAddress(Max), Bits}, {Max, Bits}}));
    for (const TPrefixLengths& Lengths : {Only({1, 3}), Only({Bits - 3}), Only({})}) {
        const TBasicRange<TAddr> Near{FromTop<TAddr>(13), Max};
        EXPECT_EQ(Blocks(Near, Lengths), Reference(Near, Lengths));
        const TBasicRange<TAddr> Low{Min, FromBottom<TAddr>(12)};
        EXPECT_EQ(Blocks(Low, Lengths), Reference(Low, Lengths));
    }
}

TEST(ForEachAllowedBlock, AtTheEndsOfBothSpaces) {
    CheckEnds<TAddress>();
    CheckEnds<TAddress6>();
}

// Random ranges in windows at both ends of each space against the reference, with random sets
// of lengths near the longest (so that the blocks stay few), and the count the engine predicts.
template <class TAddr> void CheckRandomRanges(std::mt19937_64& Random) {
    constexpr unsigned Bits = TAddressSpace<TAddr>::Bits;
    for (int Round = 0; Round < 400; ++Round) {
        std::uint64_t A = Random() % 4096, B = Random() % 4096;
        if (A > B) std::swap(A, B);
        const bool Top = Random() % 2 != 0;
        const TBasicRange<TAddr> Range =
            Top ? TBasicRange<TAddr>{FromTop<TAddr>(B), FromTop<TAddr>(A)}
                : TBasicRange<TAddr>{FromBottom<TAddr>(A), FromBottom<TAddr>(B)};
        TPrefixLengths Lengths;
        for (unsigned Length = Bits - 13; Length < Bits; ++Length)
            if (Random() % 3 == 0) Lengths.set(Length);
        const auto Got = Blocks(Range, Lengths);
        ASSERT_EQ(Got, Reference(Range, Lengths)) << Range;
        EXPECT_EQ(CountAllowedBlocks<TAddr>(CountPrefixLengths(std::vector{Range}), Lengths),
                  Got.size())
            << Range;
    }
}

TEST(ForEachAllowedBlock, MatchesTheReferenceOnRandomRanges) {
    std::mt19937_64 Random(20261218);
    CheckRandomRanges<TAddress>(Random);
    CheckRandomRanges<TAddress6>(Random);
}

TEST(CountAllowedBlocks, SaturatesWhereTheCountDoesNotFit) {
    TPrefixLengthCounts Counts{};
    Counts[0] = 1;
    EXPECT_EQ(CountAllowedBlocks<TAddress>(Counts, Only({})), std::uint64_t{1} << 32);
    EXPECT_EQ(CountAllowedBlocks<TAddress6>(Counts, Only({64})), ~std::uint64_t{0});
    EXPECT_EQ(CountAllowedBlocks<TAddress6>(Counts, Only({63})), std::uint64_t{1} << 63);
    Counts[1] = 1;
    EXPECT_EQ(CountAllowedBlocks<TAddress6>(Counts, Only({63})), (std::uint64_t{3} << 62));
    Counts[0] = 2;
    EXPECT_EQ(CountAllowedBlocks<TAddress6>(Counts, Only({63})), ~std::uint64_t{0});
}

// Every set of kept lengths tried one by one: the fewest distinct lengths that fit, and the
// fewest entries for that many. The sets tried are made of the allowed lengths that hold blocks
// and the next allowed length of each of those: a kept length beyond them does better moved
// down to one of them, as the lengths merged into it then split into fewer blocks.
struct TBest {
    unsigned Distinct;
    std::uint64_t Entries;
};

template <class TAddr>
unsigned DistinctLengths(const TPrefixLengthCounts& Counts, const TPrefixLengths& Lengths) {
    TPrefixLengths Used;
    for (unsigned L = 0; L <= TAddressSpace<TAddr>::Bits; ++L)
        if (Counts[L] != 0) Used.set(NextAllowedLength<TAddr>(Lengths, L));
    return static_cast<unsigned>(Used.count());
}

template <class TAddr>
TBest BruteForce(const TPrefixLengthCounts& Counts, const TPrefixLengths& Allowed,
                 std::uint64_t MaxEntries) {
    constexpr unsigned Bits = TAddressSpace<TAddr>::Bits;
    std::vector<unsigned> Present, Candidates;
    for (unsigned L = 0; L <= Bits; ++L) {
        if (Counts[L] == 0) continue;
        Present.push_back(L);
        const unsigned Next = NextAllowedLength<TAddr>(Allowed, L);
        if (Next < Bits) Candidates.push_back(Next);
    }
    std::sort(Candidates.begin(), Candidates.end());
    Candidates.erase(std::unique(Candidates.begin(), Candidates.end()), Candidates.end());
    TBest Best{~0u, ~std::uint64_t{0}};
    for (std::uint64_t Mask = 0; Mask < (std::uint64_t{1} << Candidates.size()); ++Mask) {
        TPrefixLengths Kept;
        for (std::size_t I = 0; I < Candidates.size(); ++I)
            if ((Mask >> I) & 1) Kept.set(Candidates[I]);
        // The entries in 128-bit arithmetic, saturated as the engine's are.
        TWide Entries = 0;
        TPrefixLengths Used;
        for (const unsigned L : Present) {
            const unsigned At = NextAllowedLength<TAddr>(Kept, L);
            Used.set(At);
            if (At - L >= 64) {
                Entries = ~TWide{0};
                break;
            }
            Entries = Entries + (TWide{Counts[L]} << (At - L));
            if (Entries > TWide{~std::uint64_t{0}}) break;
        }
        const std::uint64_t Fits =
            Entries > TWide{~std::uint64_t{0}} ? ~std::uint64_t{0} : Entries.Low;
        const unsigned Distinct = static_cast<unsigned>(Used.count());
        if (Fits > MaxEntries) continue;
        if (Distinct < Best.Distinct || (Distinct == Best.Distinct && Fits < Best.Entries))
            Best = {Distinct, Fits};
    }
    return Best;
}

template <class TAddr> void CheckReductions(std::mt19937_64& Random) {
    constexpr unsigned Bits = TAddressSpace<TAddr>::Bits;
    for (int Round = 0; Round < 300; ++Round) {
        TPrefixLengthCounts Counts{};
        const int Present = 1 + static_cast<int>(Random() % 7);
        for (int I = 0; I < Present; ++I) {
            // Lengths anywhere, with a few counts so large that splitting them saturates.
            const unsigned Length = static_cast<unsigned>(Random() % (Bits + 1));
            Counts[Length] = Random() % 16 == 0 ? (std::uint64_t{1} << 60) : 1 + Random() % 5000;
        }
        TPrefixLengths Allowed = AllPrefixLengths<TAddr>();
        if (Round % 3 == 0)
            for (unsigned L = 0; L < Bits; ++L)
                if (Random() % 4 == 0) Allowed.reset(L);
        const std::uint64_t Base = CountAllowedBlocks<TAddr>(Counts, Allowed);
        const std::uint64_t MaxEntries =
            Round % 5 == 0 ? Base - (Base > 1 ? 1 : 0) : Base + Random() % (Base * 3 + 1);
        const TPrefixLengths Got = ReducePrefixLengths<TAddr>(Counts, Allowed, MaxEntries);
        const std::uint64_t Entries = CountAllowedBlocks<TAddr>(Counts, Got);
        if (Base > MaxEntries) { // nothing fits: the lengths asked for, as they are
            EXPECT_EQ(Got, Allowed);
            continue;
        }
        const TBest Best = BruteForce<TAddr>(Counts, Allowed, MaxEntries);
        EXPECT_LE(Entries, MaxEntries);
        EXPECT_EQ(DistinctLengths<TAddr>(Counts, Got), Best.Distinct) << "round " << Round;
        EXPECT_EQ(Entries, Best.Entries) << "round " << Round;
        for (unsigned L = 0; L < Bits; ++L)
            EXPECT_TRUE(!Got.test(L) || Allowed.test(L)) << "/" << L << " was not allowed";
    }
}

TEST(ReducePrefixLengths, FewestLengthsThatFitAgainstEveryChoice) {
    std::mt19937_64 Random(1812);
    CheckReductions<TAddress>(Random);
    CheckReductions<TAddress6>(Random);
}

TEST(ReducePrefixLengths, MergesTheRarestLengthsIntoTheNextKept) {
    // 10 /16s, 1 /20, 50 /24s and 200 /32s: the /20 split into 16 /24s costs 15 entries.
    TPrefixLengthCounts Counts{};
    Counts[16] = 10;
    Counts[20] = 1;
    Counts[24] = 50;
    Counts[32] = 200;
    const TPrefixLengths All = AllPrefixLengths<TAddress>();
    EXPECT_EQ(ReducePrefixLengths<TAddress>(Counts, All, 261), Only({16, 20, 24, 32}));
    EXPECT_EQ(ReducePrefixLengths<TAddress>(Counts, All, 276), Only({16, 24, 32}));
    // The /16s into /24s cost 2550 more: with room for them, two lengths.
    EXPECT_EQ(ReducePrefixLengths<TAddress>(Counts, All, 276 + 2550), Only({24, 32}));
    EXPECT_EQ(ReducePrefixLengths<TAddress>(Counts, All, 200), All); // nothing fits
}

} // namespace
} // namespace zantel

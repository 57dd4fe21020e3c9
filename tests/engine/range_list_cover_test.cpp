// SPDX-License-Identifier: MIT
#include "range_list_cover.h"
#include "range_list_optimiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>

namespace zantel {
namespace {

// Checks FindRangeCover, which picks from a list the fewest entries that still cover all its
// addresses and names, for a dropped entry, the kept one that contains it, or Several when only
// kept entries together do. Fixed IPv4 lists pin exact keepers and merged runs, a second test
// works at the ends of the IPv6 space, and a third holds random lists against a search over the
// subsets. UnionOf serves that search by returning optimised lists, so equal address sets compare
// as equal lists.
constexpr std::size_t Several = TRangeCover<TAddress>::Several;

struct CoverCase {
    const char* Name;
    TRangeList Entries;
    std::vector<std::size_t> Keepers; // per entry: itself when kept, its keeper, or Several
    TRangeList Union;
};

TEST(FindRangeCover, KeepsTheGreedyCoverAndNamesWhatHoldsTheRest) {
    constexpr TAddress Top = MaxAddress;
    // Keepers are indexes into Entries in the order given. For {4, 10}, {0, 3}, {2, 10} the cover
    // starts with entry 1 and next needs address 4; entries 0 and 2 both reach 10, so the lower
    // index is kept, and {2, 10} lies in neither kept entry alone, hence Several.
    const CoverCase Cases[] = {
        {"empty", {}, {}, {}},
        {"duplicates keep the first", {{5, 9}, {5, 9}, {5, 9}}, {0, 0, 0}, {{5, 9}}},
        {"inner entry after its block", {{0, 255}, {16, 31}}, {0, 0}, {{0, 255}}},
        {"inner entry before its block", {{16, 31}, {0, 255}}, {1, 1}, {{0, 255}}},
        {"covered by two together", {{0, 10}, {5, 15}, {10, 20}}, {0, Several, 2}, {{0, 20}}},
        {"adjacent blocks are all needed", {{0, 15}, {16, 31}, {32, 47}}, {0, 1, 2}, {{0, 47}}},
        {"a gap makes two runs", {{0, 5}, {7, 9}, {8, 8}}, {0, 1, 1}, {{0, 5}, {7, 9}}},
        {"same reach: the earlier line wins",
         {{4, 10}, {0, 3}, {2, 10}},
         {0, 1, Several},
         {{0, 10}}},
        {"whole space and its ends", {{Top, Top}, {0, Top}, {0, 0}}, {1, 1, 1}, {{0, Top}}},
        {"top end of the space",
         {{Top - 1, Top}, {Top, Top}, {0, 0}},
         {0, 0, 2},
         {{0, 0}, {Top - 1, Top}}},
    };
    for (const CoverCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TRangeCover<TAddress> Cover = FindRangeCover(Case.Entries);
        std::vector<std::size_t> Keepers;
        for (std::size_t E = 0; E < Cover.size(); ++E)
            Keepers.push_back(Cover.Keeper(E));
        EXPECT_EQ(Keepers, Case.Keepers);
        EXPECT_EQ(Cover.Ranges(), Case.Union);
        for (std::size_t E = 0; E < Case.Entries.size(); ++E) {
            const TRange& Run = Cover.Run(E);
            EXPECT_TRUE(Run.First <= Case.Entries[E].First && Case.Entries[E].Last <= Run.Last);
        }
    }
}

TEST(FindRangeCover, WorksAtTheEndsOfTheIPv6Space) {
    const TAddress6 Top = MaxAddress6;
    // This is 2^127, the first address of the upper half, so the step down to its predecessor has
    // to borrow from the high word.
    const TAddress6 Half{std::uint64_t{1} << 63, 0};
    const std::vector<TRange6> Entries = {{Half, Top},
                                          {PreviousAddress(Top), Top},
                                          {MinAddress6, PreviousAddress(Half)},
                                          {MinAddress6, MinAddress6},
                                          {MinAddress6, Top}};
    const TRangeCover<TAddress6> Cover = FindRangeCover(Entries);
    ASSERT_EQ(Cover.Ranges(), (std::vector<TRange6>{{MinAddress6, Top}}));
    for (std::size_t E = 0; E < Entries.size(); ++E)
        EXPECT_EQ(Cover.Keeper(E), 4u) << E;

    // Without the whole-space entry both halves are needed: they touch without overlapping, so
    // Ranges() still gives one run while each small entry falls to the half around it.
    const TRangeCover<TAddress6> Halves =
        FindRangeCover(std::vector<TRange6>(Entries.begin(), Entries.end() - 1));
    EXPECT_EQ(Halves.Ranges(), (std::vector<TRange6>{{MinAddress6, Top}}));
    EXPECT_EQ(Halves.Keeper(0), 0u);
    EXPECT_EQ(Halves.Keeper(1), 0u);
    EXPECT_EQ(Halves.Keeper(2), 2u);
    EXPECT_EQ(Halves.Keeper(3), 2u);
}

// The union of the entries whose bit is set in Mask, as an optimised list.
TRangeList UnionOf(const TRangeList& Entries, std::uint32_t Mask) {
    TRangeList Chosen;
    for (std::size_t E = 0; E < Entries.size(); ++E)
        if (Mask >> E & 1) Chosen.push_back(Entries[E]);
    OptimizeRangeList(Chosen);
    return Chosen;
}

// Random small lists in a small space, so that entries overlap, nest and touch often; the
// number kept is checked against every subset.
TEST(FindRangeCover, KeepsAMinimumCoverOfRandomLists) {
    std::mt19937 Random(20261215);
    for (int Round = 0; Round < 400; ++Round) {
        SCOPED_TRACE(Round);
        // At most twelve entries keep the subset search below to 4095 masks a round.
        const std::size_t Count = 1 + Random() % 12;
        const bool AtTop = Round % 4 == 0; // shift the space up against 255.255.255.255
        TRangeList Entries;
        for (std::size_t E = 0; E < Count; ++E) {
            const auto First = static_cast<TAddress>(Random() % 40);
            // First is at most 39 and Last at most 50, so neither sum wraps when Base is
            // MaxAddress - 51.
            const auto Last = First + static_cast<TAddress>(Random() % 12);
            const TAddress Base = AtTop ? MaxAddress - 51 : 0;
            Entries.push_back({Base + First, Base + Last});
        }
        const TRangeCover<TAddress> Cover = FindRangeCover(Entries);
        const std::uint32_t All = (std::uint32_t{1} << Count) - 1;
        const TRangeList Whole = UnionOf(Entries, All);
        ASSERT_EQ(Cover.Ranges(), Whole);

        std::uint32_t KeptMask = 0;
        for (std::size_t E = 0; E < Count; ++E)
            if (Cover.Kept(E)) KeptMask |= std::uint32_t{1} << E;
        EXPECT_EQ(UnionOf(Entries, KeptMask), Whole);
        for (std::size_t E = 0; E < Count; ++E) {
            // Dropping any one kept entry must lose addresses. That alone does not prove a
            // minimum: {0, 3}, {3, 6}, {6, 9} passes with three entries where {0, 5}, {5, 9} needs
            // two, hence the search that follows.
            if (KeptMask >> E & 1) {
                EXPECT_NE(UnionOf(Entries, KeptMask & ~(std::uint32_t{1} << E)), Whole) << E;
            }
        }

        // Starts at the full list's size; the cheap bit count is tested first, so a union is built
        // only for masks that could lower it.
        int Fewest = std::popcount(All);
        for (std::uint32_t Mask = 1; Mask <= All; ++Mask)
            if (std::popcount(Mask) < Fewest && UnionOf(Entries, Mask) == Whole)
                Fewest = std::popcount(Mask);
        EXPECT_EQ(std::popcount(KeptMask), Fewest);

        for (std::size_t E = 0; E < Count; ++E) {
            if (Cover.Kept(E)) continue;
            // Stays Several unless a single kept entry contains E; the scan runs in index order
            // and stops at the first, since the earliest one must be named.
            std::size_t Earliest = Several;
            for (std::size_t K = 0; K < Count; ++K)
                if ((KeptMask >> K & 1) && Entries[K].First <= Entries[E].First &&
                    Entries[E].Last <= Entries[K].Last) {
                    Earliest = K;
                    break;
                }
            EXPECT_EQ(Cover.Keeper(E), Earliest) << E;
        }
    }
}

} // namespace
} // namespace zantel

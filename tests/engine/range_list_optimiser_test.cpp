// SPDX-License-Identifier: MIT
#include "address_text.h"
#include "range_list_optimiser.h"

#include "ipv6_test_helpers.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace zantel {
namespace {

TRange R(const char* First, const char* Last) {
    return {StrToAddr(First), StrToAddr(Last)};
}

struct OptimiseCase {
    const char* Name;
    TRangeList In;
    TRangeList Out;
};

TEST(OptimizeRangeList, SortsAndMergesTouchingEntries) {
    const OptimiseCase Cases[] = {
        {"empty", {}, {}},
        {"one entry is left alone", {{9, 9}}, {{9, 9}}},
        {"adjacent singles merge",
         {R("10.0.0.1", "10.0.0.1"), R("10.0.0.2", "10.0.0.2")},
         {R("10.0.0.1", "10.0.0.2")}},
        {"a one-address gap stays",
         {R("10.0.0.0", "10.0.0.10"), R("10.0.0.12", "10.0.0.20")},
         {R("10.0.0.0", "10.0.0.10"), R("10.0.0.12", "10.0.0.20")}},
        {"adjacent blocks merge",
         {R("10.0.0.0", "10.0.0.255"), R("10.0.1.0", "10.0.1.255")},
         {R("10.0.0.0", "10.0.1.255")}},
        {"inner entry first",
         {R("10.0.0.5", "10.0.0.6"), R("10.0.0.0", "10.0.0.255")},
         {R("10.0.0.0", "10.0.0.255")}},
        {"inner entry last",
         {R("10.0.0.0", "10.0.0.255"), R("10.0.0.5", "10.0.0.6")},
         {R("10.0.0.0", "10.0.0.255")}},
        {"same First, shorter one later",
         {R("10.0.0.0", "10.0.0.255"), R("10.0.0.0", "10.0.0.1")},
         {R("10.0.0.0", "10.0.0.255")}},
        {"duplicates", {{5, 7}, {5, 7}, {5, 7}}, {{5, 7}}},
        {"ends of the space stay apart",
         {R("0.0.0.0", "0.0.0.0"), R("255.255.255.255", "255.255.255.255")},
         {R("0.0.0.0", "0.0.0.0"), R("255.255.255.255", "255.255.255.255")}},
        {"ends of the space, reversed",
         {R("255.255.255.255", "255.255.255.255"), R("0.0.0.0", "0.0.0.0")},
         {R("0.0.0.0", "0.0.0.0"), R("255.255.255.255", "255.255.255.255")}},
        {"nothing wraps past the top",
         {R("255.255.255.0", "255.255.255.255"), R("255.255.255.255", "255.255.255.255"),
          R("0.0.0.0", "0.0.0.1")},
         {R("0.0.0.0", "0.0.0.1"), R("255.255.255.0", "255.255.255.255")}},
        {"unsigned order",
         {R("200.0.0.0", "200.0.0.0"), R("128.0.0.0", "128.0.0.0"), R("127.0.0.0", "127.0.0.0")},
         {R("127.0.0.0", "127.0.0.0"), R("128.0.0.0", "128.0.0.0"), R("200.0.0.0", "200.0.0.0")}},
        {"a chain folds into one", {{30, 40}, {0, 10}, {11, 20}, {21, 29}, {41, 41}}, {{0, 41}}},
        {"a merged run, then a step down",
         {{0, 10}, {5, 6}, {11, 12}, {3, 3}, {20, 20}, {14, 15}},
         {{0, 12}, {14, 15}, {20, 20}}},
        {"a run that merges whole, then one below it", {{5, 6}, {7, 9}, {1, 1}}, {{1, 1}, {5, 9}}},
        {"optimised, then a run that merges, then a step down",
         {{0, 1}, {3, 4}, {6, 6}, {7, 8}, {2, 2}},
         {{0, 4}, {6, 8}}},
        {"optimised all the way",
         {{0, 1}, {3, 4}, {6, MaxAddress}},
         {{0, 1}, {3, 4}, {6, MaxAddress}}},
        {"default example",
         {R("192.168.0.0", "192.168.255.255"), R("10.0.0.0", "10.255.255.255"),
          R("127.0.0.1", "127.0.0.1"), R("127.0.0.2", "127.0.0.2"), R("127.0.0.3", "127.0.0.3"),
          R("127.0.0.4", "127.0.0.4"), R("127.0.0.5", "127.0.0.5")},
         {R("10.0.0.0", "10.255.255.255"), R("127.0.0.1", "127.0.0.5"),
          R("192.168.0.0", "192.168.255.255")}},
    };
    for (const OptimiseCase& Case : Cases) {
        TRangeList List = Case.In;
        OptimizeRangeList(List);
        EXPECT_EQ(List, Case.Out) << Case.Name;
        EXPECT_TRUE(IsOptimized(List)) << Case.Name;
    }
}

// Reference: the covered set, addresses below 2^12, as a bitmap.
std::vector<bool> Covered(const TRangeList& List) {
    std::vector<bool> Bits(1 << 12);
    for (const TRange& Entry : List)
        for (TAddress A = Entry.First; A <= Entry.Last; ++A)
            Bits[A] = true;
    return Bits;
}

TEST(OptimizeRangeList, LargeListsGiveTheSameSetInAnyOrder) {
    // Large enough for the radix path; small addresses so the reference bitmap is cheap.
    std::mt19937 Engine(12345);
    auto Random = [&] { return static_cast<TAddress>(Engine()); };
    for (unsigned Round = 0; Round < 20; ++Round) {
        TRangeList List(300 + Round * 97);
        for (TRange& Entry : List) {
            const TAddress First = Random() % 4000;
            Entry = {First, First + Random() % (Round % 2 ? 3 : 40)};
        }
        TRangeList Optimised = List;
        OptimizeRangeList(Optimised);
        EXPECT_TRUE(IsOptimized(Optimised));
        EXPECT_EQ(Covered(Optimised), Covered(List));

        std::shuffle(List.begin(), List.end(), Engine);
        OptimizeRangeList(List);
        EXPECT_EQ(List, Optimised);
    }
}

TEST(OptimizeRangeList, RadixSortUsesEveryBitOfFirst) {
    // Keys that differ only in the top, middle or bottom digit of the three radix passes.
    TRangeList List;
    for (TAddress High : {0xFFu, 0x80u, 0x01u, 0x00u})
        for (TAddress Low : {0x7FFu, 0x400u, 0x000u})
            for (int Step = 0; Step < 30; ++Step)
                List.push_back({High << 24 | static_cast<TAddress>(Step) << 12 | Low,
                                High << 24 | static_cast<TAddress>(Step) << 12 | Low});
    OptimizeRangeList(List);
    EXPECT_TRUE(IsOptimized(List));
    EXPECT_EQ(List.size(), 4u * 3u * 30u);
}

// The merge written plainly over a comparison sort, to hold the radix sort against.
TRangeList MergedByComparisonSort(TRangeList List) {
    std::sort(List.begin(), List.end(),
              [](const TRange& A, const TRange& B) { return A.First < B.First; });
    TRangeList Merged;
    for (const TRange& Entry : List) {
        if (!Merged.empty() &&
            (Merged.back().Last == MaxAddress || Entry.First <= Merged.back().Last + 1))
            Merged.back().Last = std::max(Merged.back().Last, Entry.Last);
        else
            Merged.push_back(Entry);
    }
    return Merged;
}

TEST(OptimizeRangeList, ListsLargerThanTheScratchAreaSplitOnEveryByte) {
    // Above 65536 entries the sort splits the list in place by a byte before the passes through
    // the scratch area; uneven buckets (one top byte holding most entries, a bucket split again
    // on its next byte) and duplicates are where a permutation goes wrong.
    std::mt19937 Engine(777);
    const auto Random = [&] { return static_cast<TAddress>(Engine()); };
    const std::vector<std::pair<const char*, std::function<TAddress()>>> Shapes = {
        {"uniform", [&] { return Random(); }},
        {"one top byte", [&] { return 0x0A000000u | (Random() & 0x00FFFFFFu); }},
        {"two top bytes, skewed",
         [&] { return (Random() % 10 == 0 ? 0xFF000000u : 0x01000000u) | (Random() & 0xFFFFFFu); }},
        {"few values", [&] { return Random() % 64 * 0x01010101u; }},
        {"one /16", [&] { return 0xC0A80000u | (Random() & 0xFFFFu); }},
    };
    for (const auto& [Name, First] : Shapes) {
        SCOPED_TRACE(Name);
        TRangeList List(300000);
        for (TRange& Entry : List) {
            Entry.First = First();
            const TAddress Span = Random() % 4 == 0 ? Random() % 1024 : 0;
            Entry.Last = Entry.First > MaxAddress - Span ? MaxAddress : Entry.First + Span;
        }
        const TRangeList Expected = MergedByComparisonSort(List);
        // The same entries in descending order, the order a list written from the top has.
        TRangeList Descending = List;
        std::sort(Descending.begin(), Descending.end(),
                  [](const TRange& A, const TRange& B) { return B.First < A.First; });
        OptimizeRangeList(List);
        EXPECT_EQ(List, Expected);
        OptimizeRangeList(Descending);
        EXPECT_EQ(Descending, Expected);
    }
}

struct Optimise6Case {
    const char* Name;
    TRangeList6 In;
    TRangeList6 Out;
};

TEST(OptimizeRangeList6, SortsAndMergesAtTheEndsOfTheSpace) {
    const char* Top = "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff";
    const Optimise6Case Cases[] = {
        {"empty", {}, {}},
        {"adjacent across the halves",
         {R6("::1:0:0:0:0", "::1:0:0:0:0"), R6("::ffff:ffff:ffff:ffff", "::ffff:ffff:ffff:ffff")},
         {R6("::ffff:ffff:ffff:ffff", "::1:0:0:0:0")}},
        {"a one-address gap across the halves stays",
         {R6("::1:0:0:0:1", "::1:0:0:0:5"), R6("::", "::ffff:ffff:ffff:ffff")},
         {R6("::", "::ffff:ffff:ffff:ffff"), R6("::1:0:0:0:1", "::1:0:0:0:5")}},
        {"ends of the space stay apart",
         {R6(Top, Top), R6("::", "::")},
         {R6("::", "::"), R6(Top, Top)}},
        {"nothing wraps past the top",
         {R6("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ff00", Top), R6(Top, Top), R6("::", "::1")},
         {R6("::", "::1"), R6("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ff00", Top)}},
        {"the whole space absorbs everything",
         {R6("2001:db8::", "2001:db8::ff"), R6("::", Top), R6(Top, Top)},
         {R6("::", Top)}},
        {"order by the high half first",
         {R6("2::1", "2::1"), R6("1::ffff", "1::ffff"), R6("1::2", "1::3"), R6("1::1", "1::1")},
         {R6("1::1", "1::3"), R6("1::ffff", "1::ffff"), R6("2::1", "2::1")}},
    };
    for (const Optimise6Case& Case : Cases) {
        TRangeList6 List = Case.In;
        OptimizeRangeList(List);
        EXPECT_EQ(List, Case.Out) << Case.Name;
        EXPECT_TRUE(IsOptimized(List)) << Case.Name;
    }
}

TEST(OptimizeRangeList6, AgreesWithTheIPv4ResultOnTheSameShapes) {
    // The same random lists placed in each 64-bit half and across the boundary between them:
    // the merge must not care where the bits lie.
    std::mt19937 Engine(99);
    for (unsigned Round = 0; Round < 30; ++Round) {
        TRangeList List(1 + Round * 37);
        for (TRange& Entry : List) {
            const auto First = static_cast<TAddress>(Engine() % 3000);
            Entry = {First, First + static_cast<TAddress>(Engine() % (Round % 2 ? 3 : 40))};
        }
        TRangeList Expected = List;
        OptimizeRangeList(Expected);
        for (const std::uint64_t Base : {std::uint64_t{0}, std::uint64_t{1} << 63}) {
            // Base + A in the low half, or A shifted into the high half.
            TRangeList6 Low, High;
            for (const TRange& Entry : List) {
                Low.push_back({{Base, Entry.First}, {Base, Entry.Last}});
                High.push_back({{Base | Entry.First, 0}, {Base | Entry.Last, ~std::uint64_t{0}}});
            }
            OptimizeRangeList(Low);
            OptimizeRangeList(High);
            ASSERT_EQ(Low.size(), Expected.size());
            ASSERT_EQ(High.size(), Expected.size());
            for (std::size_t I = 0; I < Expected.size(); ++I) {
                EXPECT_EQ(Low[I], (TRange6{{Base, Expected[I].First}, {Base, Expected[I].Last}}));
                EXPECT_EQ(High[I], (TRange6{{Base | Expected[I].First, 0},
                                            {Base | Expected[I].Last, ~std::uint64_t{0}}}));
            }
            EXPECT_TRUE(IsOptimized(Low) && IsOptimized(High));
        }
    }
}

TEST(IsOptimized6, RejectsTouchingOrUnorderedNeighbours) {
    EXPECT_TRUE(IsOptimized(TRangeList6{}));
    EXPECT_TRUE(IsOptimized(TRangeList6{R6("::", "::1"), R6("::3", "::3")}));
    EXPECT_FALSE(IsOptimized(TRangeList6{R6("::", "::1"), R6("::2", "::3")}));
    EXPECT_FALSE(IsOptimized(TRangeList6{R6("::3", "::3"), R6("::", "::1")}));
    EXPECT_FALSE(IsOptimized(TRangeList6{R6("::2", "::1")}));
    EXPECT_FALSE(IsOptimized(
        TRangeList6{R6("::", "::ffff:ffff:ffff:ffff"), R6("::1:0:0:0:0", "::1:0:0:0:0")}));
    EXPECT_FALSE(IsOptimized(
        TRangeList6{R6("::", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"), R6("::", "::")}));
}

} // namespace
} // namespace zantel

namespace zantel {
namespace {

// The reference merge: a comparison sort, then the same joining rule in 64 bits.
TRangeList ReferenceOptimise(TRangeList List) {
    std::sort(List.begin(), List.end(), [](const TRange& A, const TRange& B) {
        return A.First != B.First ? A.First < B.First : A.Last < B.Last;
    });
    TRangeList Result;
    for (const TRange& Entry : List) {
        if (!Result.empty() && std::uint64_t{Entry.First} <= std::uint64_t{Result.back().Last} + 1)
            Result.back().Last = std::max(Result.back().Last, Entry.Last);
        else
            Result.push_back(Entry);
    }
    return Result;
}

TEST(OptimizeRangeList, ListsAboveTheScratchAreaSortInPlace) {
    // Over 65,536 entries the sort permutes buckets in place before the scratch area takes
    // over. Lists built so that a bucket stays that large for one, two, three and all four
    // bytes of First, which sends the in-place split down to the last byte; with duplicates,
    // entries that reach 255.255.255.255 and entries at 0.0.0.0.
    std::mt19937 Engine(65537);
    const auto Random = [&] { return static_cast<TAddress>(Engine()); };
    struct TShape {
        const char* Name;
        TAddress FixedMask; // bits of First shared by every entry of the big bucket
    };
    const TShape Shapes[] = {
        {"random over the space", 0},
        {"one top byte", 0xFF000000},
        {"two top bytes", 0xFFFF0000},
        {"three top bytes", 0xFFFFFF00},
    };
    for (const TShape& Shape : Shapes) {
        for (const TAddress Fixed : {TAddress{0}, TAddress{0x0A0B0C00}, MaxAddress}) {
            TRangeList List(200000);
            for (TRange& Entry : List) {
                const TAddress First = (Fixed & Shape.FixedMask) | (Random() & ~Shape.FixedMask);
                const TAddress Length = Random() % 4 == 0 ? Random() % 5000 : 0;
                Entry = {First, MaxAddress - First < Length ? MaxAddress : First + Length};
            }
            // A tail of entries outside the big bucket, at both ends of the space.
            for (int I = 0; I < 1000; ++I)
                List.push_back(I % 2 ? TRange{MaxAddress - Random() % 64, MaxAddress}
                                     : TRange{0, Random() % 64});
            const TRangeList Expected = ReferenceOptimise(List);
            OptimizeRangeList(List);
            EXPECT_EQ(List, Expected) << Shape.Name << ", fixed bits " << Fixed;
        }
    }
}

TEST(MergeOrderedRun, MergesRunsInEitherOrderAndLeavesOthers) {
    struct TCase {
        const char* Name;
        TRangeList In;
        TRangeList Out;
        TRunOrder Order;
    };
    const TCase Cases[] = {
        {"empty", {}, {}, TRunOrder::None},
        {"ascending",
         {{0, 10}, {11, 12}, {12, 30}, {32, 32}},
         {{0, 30}, {32, 32}},
         TRunOrder::Ascending},
        {"descending",
         {{32, 32}, {12, 30}, {11, 12}, {0, 10}},
         {{32, 32}, {0, 30}},
         TRunOrder::Descending},
        // A lower entry that ends higher takes in every block it reaches.
        {"descending, nested",
         {{100, 110}, {70, 80}, {50, 60}, {40, 105}, {10, 20}},
         {{40, 110}, {10, 20}},
         TRunOrder::Descending},
        {"descending to the ends of the space",
         {{MaxAddress, MaxAddress}, {MaxAddress - 1, MaxAddress - 1}, {1, 1}, {0, 0}},
         {{MaxAddress - 1, MaxAddress}, {0, 1}},
         TRunOrder::Descending},
        {"neither",
         {{20, 30}, {10, 19}, {40, 41}},
         {{20, 30}, {10, 19}, {40, 41}},
         TRunOrder::None},
    };
    for (const TCase& Case : Cases) {
        TRangeList List = Case.In;
        TRunOrder Order;
        List.resize(static_cast<std::size_t>(
            MergeOrderedRun(List.data(), List.data() + List.size(), Order) - List.data()));
        EXPECT_EQ(List, Case.Out) << Case.Name;
        EXPECT_EQ(Order, Case.Order) << Case.Name;
    }
    // The blocks before the run are joined where an entry of a descending run reaches them,
    // and only there, whatever their order.
    TRangeList List = {{500, 600}, {200, 300}, {100, 150}, {90, 95}, {50, 60}, {10, 400}};
    TRunOrder Order;
    List.resize(static_cast<std::size_t>(
        MergeOrderedRun(List.data(), List.data() + 4, List.data() + List.size(), Order) -
        List.data()));
    EXPECT_EQ(List, (TRangeList{{500, 600}, {10, 400}}));
    List = {{1000, 1100}, {0, 10}, {500, 600}, {400, 450}, {300, 520}};
    List.resize(static_cast<std::size_t>(
        MergeOrderedRun(List.data(), List.data() + 3, List.data() + List.size(), Order) -
        List.data()));
    EXPECT_EQ(List, (TRangeList{{1000, 1100}, {0, 10}, {300, 600}}));
    // A lower block before the run is not joined, even where it touches: the entries after it
    // could then lie above the block being formed.
    List = {{0, 10}, {50, 60}, {11, 55}, {5, 7}};
    List.resize(static_cast<std::size_t>(
        MergeOrderedRun(List.data(), List.data() + 1, List.data() + List.size(), Order) -
        List.data()));
    EXPECT_EQ(List, (TRangeList{{0, 10}, {11, 60}, {5, 7}}));
}

TEST(MergeOrderedRun, BatchesOfAnOrderedListGiveTheOptimisedList) {
    // As a reader calls it: each batch appended behind the list's last entry, then merged with
    // it. Ordered lists shrink to their blocks; a shuffled one still optimises to the same list.
    std::mt19937 Engine(4242);
    const auto Random = [&] { return static_cast<TAddress>(Engine()); };
    for (unsigned Round = 0; Round < 12; ++Round) {
        TRangeList Source(5000);
        for (TRange& Entry : Source) {
            const TAddress First =
                Round % 3 == 2 ? MaxAddress - Random() % 20000 : Random() % 20000;
            const TAddress Length = Random() % (Round % 2 ? 3 : 60);
            Entry = {First, MaxAddress - First < Length ? MaxAddress : First + Length};
        }
        if (Round < 8)
            std::sort(Source.begin(), Source.end(),
                      [](const TRange& A, const TRange& B) { return A.First < B.First; });
        TRangeList List;
        for (std::size_t Begin = 0; Begin < Source.size();) {
            const std::size_t Count =
                std::min<std::size_t>(1 + Random() % 700, Source.size() - Begin);
            const std::size_t From = List.empty() ? 0 : List.size() - 1;
            List.insert(List.end(), Source.begin() + static_cast<std::ptrdiff_t>(Begin),
                        Source.begin() + static_cast<std::ptrdiff_t>(Begin + Count));
            TRunOrder Order;
            List.resize(static_cast<std::size_t>(
                MergeOrderedRun(List.data(), List.data() + From, List.data() + List.size(), Order) -
                List.data()));
            Begin += Count;
        }
        const TRangeList Expected = MergedByComparisonSort(Source);
        if (Round < 8) {
            EXPECT_EQ(List, Expected) << "round " << Round;
        }
        OptimizeRangeList(List);
        EXPECT_EQ(List, Expected) << "round " << Round;
    }
}

// The IPv6 merge written plainly over a comparison sort, to hold the radix sort against.
TRangeList6 ReferenceOptimise6(TRangeList6 List) {
    std::sort(List.begin(), List.end(),
              [](const TRange6& A, const TRange6& B) { return A.First < B.First; });
    TRangeList6 Result;
    for (const TRange6& Entry : List) {
        if (!Result.empty() &&
            (Result.back().Last == MaxAddress6 || Entry.First <= NextAddress(Result.back().Last)))
            Result.back().Last = std::max(Result.back().Last, Entry.Last);
        else
            Result.push_back(Entry);
    }
    return Result;
}

TEST(OptimizeRangeList6, LargeListsSortOnEveryByteThatDiffers) {
    // The IPv6 sort splits a large list first on 12 bits from the highest bit that differs, then
    // skips the bytes every entry of a bucket shares and counts two bytes a pass, in place
    // while a bucket is large and through a scratch area once it is small:
    // lists whose entries differ only in a few bytes, far apart, next to each other, at the very
    // end of either half, or in one bit, and lists of prefix blocks (the host part all zeros),
    // with duplicates and entries at both ends of the space.
    std::mt19937_64 Engine(128);
    struct TShape {
        const char* Name;
        std::uint64_t HighMask, LowMask; // the bits of First that vary
    };
    const TShape Shapes[] = {
        {"random over the space", ~std::uint64_t{0}, ~std::uint64_t{0}},
        {"the first and the last byte", 0xFF00000000000000u, 0xFFu},
        {"two neighbouring bytes in the middle", 0xFFu, 0xFF00000000000000u},
        {"/48 blocks of 2000::/3", 0x1FFFFFFFFFFF0000u, 0},
        {"the last byte of the high half", 0xFFu, 0},
        {"the last byte", 0, 0xFFu},
        {"one bit in each half", 0x0000000100000000u, 0x8000000000000000u},
        {"every other byte", 0x00FF00FF00FF00FFu, 0xFF00FF00FF00FF00u},
        {"one top bit, then the low half", 0x8000000000000000u, 0xFFFFFFFFu},
        {"none: all equal", 0, 0},
    };
    for (const TShape& Shape : Shapes) {
        SCOPED_TRACE(Shape.Name);
        for (const std::size_t Size : {40u, 300u, 5000u, 100000u}) {
            TRangeList6 List(Size);
            for (TRange6& Entry : List) {
                const TAddress6 First{0x2001000000000000u ^ (Engine() & Shape.HighMask),
                                      0x00000000DEAD0000u ^ (Engine() & Shape.LowMask)};
                const TAddress6 Last =
                    Engine() % 4 == 0 ? TAddress6{First.High, First.Low | 0xFF} : First;
                Entry = {First, Last};
            }
            for (int I = 0; I < 20; ++I)
                List.push_back(I % 2 ? TRange6{MaxAddress6, MaxAddress6}
                                     : TRange6{MinAddress6, {0, Engine() % 64}});
            std::shuffle(List.begin(), List.end(), Engine);
            const TRangeList6 Expected = ReferenceOptimise6(List);
            OptimizeRangeList(List);
            EXPECT_EQ(List, Expected) << Size << " entries";
        }
    }
}

TEST(OptimizeRangeList6, SortInTwoTasksGivesTheSameList) {
    // A large list's sort is handed over as two tasks on independent parts, each merging its
    // own: run in either order or at once, they give the list of the sort in one piece, the
    // blocks where the parts meet merged. A small list makes none.
    std::mt19937_64 Engine(2);
    for (const std::size_t Size : {std::size_t{1000}, std::size_t{200000}}) {
        SCOPED_TRACE(Size);
        TRangeList6 List(Size);
        for (TRange6& Entry : List) {
            const TAddress6 First{0x2000000000000000u | (Engine() & 0x000FFF00FFFFFFFFu),
                                  Engine() % 8 == 0 ? 0 : Engine()};
            Entry = {First, {First.High, First.Low | (Engine() % 4 == 0 ? 0xFFFF : 0)}};
        }
        // Ranges across the middle of the space, where the two tasks' parts meet: one from
        // the first part into the second, one over many of the second part's blocks.
        List.push_back({{0x2007F00000000000u, 0}, {0x2008100000000000u, 0}});
        List.push_back({{0x2006000000000000u, 5}, {0x200A000000000000u, 0}});
        std::shuffle(List.begin(), List.end(), Engine);
        const TRangeList6 Expected = ReferenceOptimise6(List);
        // The first split moves the entries of each half of a bucket's slots on its own task:
        // a list in no order leaves a few for the end, an ordered one none, and one ordered one
        // way in its first half and the other way in its second half most of them.
        const auto ByFirst = [](const TRange6& A, const TRange6& B) { return A.First < B.First; };
        TRangeList6 Sorted = List;
        std::sort(Sorted.begin(), Sorted.end(), ByFirst);
        TRangeList6 TwoWays = Sorted;
        std::reverse(TwoWays.begin() + static_cast<std::ptrdiff_t>(TwoWays.size() / 2),
                     TwoWays.end());
        std::rotate(TwoWays.begin(), TwoWays.begin() + static_cast<std::ptrdiff_t>(Size / 3),
                    TwoWays.end());
        int Calls = 0;
        const TRunBoth Reversed = [&](const std::function<void()>& First,
                                      const std::function<void()>& Second) {
            ++Calls;
            Second();
            First();
        };
        const TRunBoth AtOnce = [&](const std::function<void()>& First,
                                    const std::function<void()>& Second) {
            ++Calls;
            std::thread Thread(Second);
            First();
            Thread.join();
        };
        for (const TRangeList6* Input : {&List, &Sorted, &TwoWays})
            for (const TRunBoth& RunBoth : {Reversed, AtOnce, TRunBoth{}}) {
                TRangeList6 Copy = *Input;
                OptimizeRangeList(Copy, RunBoth);
                EXPECT_EQ(Copy, Expected);
            }
        EXPECT_EQ(Calls == 0, Size < 16384);
    }
}

} // namespace
} // namespace zantel

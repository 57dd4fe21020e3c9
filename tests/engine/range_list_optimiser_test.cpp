#include "address_text.h"
#include "range_list_optimiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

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

} // namespace
} // namespace zantel

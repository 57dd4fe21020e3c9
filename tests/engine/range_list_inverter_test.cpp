#include "address_text.h"
#include "range_list_inverter.h"
#include "range_list_optimiser.h"

#include <gtest/gtest.h>

#include <random>

namespace zantel {
namespace {

TRange R(const char* First, const char* Last) {
    return {StrToAddr(First), StrToAddr(Last)};
}

struct InvertCase {
    const char* Name;
    TRangeList In;
    TRangeList Out;
};

TEST(InvertRangeList, GivesTheGapsInAscendingOrder) {
    const InvertCase Cases[] = {
        {"empty stays empty", {}, {}},
        {"whole space", {R("0.0.0.0", "255.255.255.255")}, {}},
        {"one inner block",
         {R("10.0.0.0", "10.255.255.255")},
         {R("0.0.0.0", "9.255.255.255"), R("11.0.0.0", "255.255.255.255")}},
        {"from the bottom", {R("0.0.0.0", "9.255.255.255")}, {R("10.0.0.0", "255.255.255.255")}},
        {"to the top", {R("10.0.0.0", "255.255.255.255")}, {R("0.0.0.0", "9.255.255.255")}},
        {"both ends",
         {R("0.0.0.0", "0.0.0.0"), R("255.255.255.255", "255.255.255.255")},
         {R("0.0.0.1", "255.255.255.254")}},
        {"both ends and between",
         {{0, 1}, {5, 6}, {0xFFFFFFFE, 0xFFFFFFFF}},
         {{2, 4}, {7, 0xFFFFFFFD}}},
        {"default example",
         {R("10.0.0.0", "10.255.255.255"), R("127.0.0.1", "127.0.0.5"),
          R("192.168.0.0", "192.168.255.255")},
         {R("0.0.0.0", "9.255.255.255"), R("11.0.0.0", "127.0.0.0"),
          R("127.0.0.6", "192.167.255.255"), R("192.169.0.0", "255.255.255.255")}},
    };
    for (const InvertCase& Case : Cases) {
        TRangeList List = Case.In;
        InvertRangeList(List);
        EXPECT_EQ(List, Case.Out) << Case.Name;
        EXPECT_TRUE(IsOptimized(List)) << Case.Name;
    }
}

TEST(InvertRangeList, TwiceGivesTheListBackExceptForTheWholeSpace) {
    std::mt19937 Engine(7);
    auto Random = [&] { return static_cast<TAddress>(Engine()); };
    for (unsigned Round = 0; Round < 200; ++Round) {
        TRangeList List(Round % 9);
        for (TRange& Entry : List) {
            // Cluster near the ends of the space now and then.
            const TAddress First = Round % 3 == 0   ? Random() % 6
                                   : Round % 3 == 1 ? Random()
                                                    : 0xFFFFFFFF - Random() % 6;
            Entry = {First, First + std::min<TAddress>(Random() % 3, 0xFFFFFFFF - First)};
        }
        OptimizeRangeList(List);
        TRangeList Twice = List;
        InvertRangeList(Twice);
        ASSERT_TRUE(IsOptimized(Twice));
        InvertRangeList(Twice);
        if (List == TRangeList{{0, 0xFFFFFFFF}})
            EXPECT_TRUE(Twice.empty());
        else
            EXPECT_EQ(Twice, List);
    }
}

} // namespace
} // namespace zantel

// SPDX-License-Identifier: MIT
#include "address_text.h"
#include "range_list_inverter.h"
#include "range_list_optimiser.h"

#include "ipv6_test_helpers.h"
#include <gtest/gtest.h>

#include <random>

namespace zantel {
namespace {

// Checks that InvertRangeList replaces a list, in place, by the gaps it leaves in the address
// space, for IPv4 and IPv6. For each family a table of fixed lists pins the gaps at the ends and
// between entries, then random lists are optimised, inverted twice and compared with their
// starting point. The result of an inversion must itself be optimised, as it is the input of the
// next one. An empty list inverts to itself, not to the whole space, which is why the whole space
// cannot come back.
TRange R(const char* First, const char* Last) {
    return {StrToAddr(First), StrToAddr(Last)};
}

struct InvertCase {
    const char* Name;
    TRangeList In;
    TRangeList Out;
};

TEST(InvertRangeList, GivesTheGapsInAscendingOrder) {
    // A covered end gives no gap: {0, 1}, {5, 6}, {0xFFFFFFFE, 0xFFFFFFFF} leaves only 2 to 4 and
    // 7 to 0xFFFFFFFD, one range fewer than went in.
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
            // The length is capped by the room above First, so the sum cannot wrap: with First at
            // 0xFFFFFFFF the entry is that single address.
            Entry = {First, First + std::min<TAddress>(Random() % 3, 0xFFFFFFFF - First)};
        }
        // Two inversions give back an optimised list, so the starting point must be in that form
        // before it is copied; the raw entries may overlap or be out of order.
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

struct Invert6Case {
    const char* Name;
    TRangeList6 In;
    TRangeList6 Out;
};

TEST(InvertRangeList6, GivesTheGapsAtTheEndsOfTheSpace) {
    const char* Top = "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff";
    // Some edges carry between the 64-bit halves: the address below 2001:db8:: borrows from the
    // high half and ends in all ones, and the one above that block's end carries over to
    // 2001:db9::.
    const Invert6Case Cases[] = {
        {"empty stays empty", {}, {}},
        {"whole space", {R6("::", Top)}, {}},
        {"one inner block",
         {R6("2001:db8::", "2001:db8:ffff:ffff:ffff:ffff:ffff:ffff")},
         {R6("::", "2001:db7:ffff:ffff:ffff:ffff:ffff:ffff"), R6("2001:db9::", Top)}},
        {"from the bottom", {R6("::", "::ffff")}, {R6("::1:0", Top)}},
        {"to the top", {R6("8000::", Top)}, {R6("::", "7fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff")}},
        {"both ends",
         {R6("::", "::"), R6(Top, Top)},
         {R6("::1", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe")}},
        {"gaps across the halves",
         {R6("::", "::fffe:ffff:ffff:ffff"), R6("::1:0:0:0:1", "::1:0:0:0:1")},
         {R6("::ffff:0:0:0", "::1:0:0:0:0"), R6("::1:0:0:0:2", Top)}},
    };
    for (const Invert6Case& Case : Cases) {
        TRangeList6 List = Case.In;
        InvertRangeList(List);
        EXPECT_EQ(List, Case.Out) << Case.Name;
        EXPECT_TRUE(IsOptimized(List)) << Case.Name;
    }
}

TEST(InvertRangeList6, TwiceGivesTheListBackExceptForTheWholeSpace) {
    std::mt19937_64 Engine(11);
    constexpr std::uint64_t Ones = ~std::uint64_t{0};
    // Sizes run from 0 to 8 over four placements; as 9 and 4 share no factor, 36 rounds pair each
    // size with each placement.
    for (unsigned Round = 0; Round < 300; ++Round) {
        TRangeList6 List(Round % 9);
        for (TRange6& Entry : List) {
            // Near the bottom, the top, the boundary of the halves, or anywhere.
            const std::uint64_t Near = Engine() % 6;
            TAddress6 First;
            switch (Round % 4) {
            case 0:
                First = {0, Near};
                break;
            case 1:
                First = {Ones, Ones - Near};
                break;
            case 2:
                // Six consecutive addresses around a change of the high half: Near 0 to 2 gives
                // {5, Ones} down to {5, Ones - 2}, and 3 to 5 gives {6, 0} up to {6, 2}.
                First = Near < 3 ? TAddress6{5, Ones - Near} : TAddress6{6, Near - 3};
                break;
            default:
                First = {Engine(), Engine()};
                break;
            }
            TAddress6 Last = First;
            // Extends the entry by up to two addresses, carrying between the halves where needed:
            // {5, Ones} becomes {6, 1} after two steps. It stops at the top, which has no next
            // address.
            for (std::uint64_t Step = Engine() % 3; Step > 0 && Last != MaxAddress6; --Step)
                Last = NextAddress(Last);
            Entry = {First, Last};
        }
        OptimizeRangeList(List);
        TRangeList6 Twice = List;
        InvertRangeList(Twice);
        ASSERT_TRUE(IsOptimized(Twice));
        InvertRangeList(Twice);
        if (List == TRangeList6{{MinAddress6, MaxAddress6}})
            EXPECT_TRUE(Twice.empty());
        else
            EXPECT_EQ(Twice, List);
    }
}

} // namespace
} // namespace zantel

// SPDX-License-Identifier: MIT
// Subtraction, intersection and difference of optimised lists, for both address widths: tables
// at the ends of each space, and random lists in a window at either end checked against the
// same operation on bitmaps.
#include "address_spaces.h"
#include "range_list_difference.h"
#include "range_list_intersect.h"
#include "range_list_subtract.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace zantel {
namespace {

using testing_support::FromBottom;
using testing_support::FromTop;
using testing_support::IsOptimisedList;
using testing_support::TWindow;

// The in-place operations as functions of two lists, for comparisons.
template <class TAddr>
std::vector<TBasicRange<TAddr>> Subtracted(std::vector<TBasicRange<TAddr>> List,
                                           const std::vector<TBasicRange<TAddr>>& Removed) {
    // List is a by-value copy that the in-place call rewrites, so the caller's list survives and
    // the same table case or random list can be used again.
    SubtractRangeList(List, Removed);
    return List;
}
template <class TAddr>
std::vector<TBasicRange<TAddr>> Intersected(std::vector<TBasicRange<TAddr>> List,
                                            const std::vector<TBasicRange<TAddr>>& Other) {
    IntersectRangeList(List, Other);
    return List;
}

template <class TAddr> class RangeAlgebra : public ::testing::Test {
protected:
    using TList = std::vector<TBasicRange<TAddr>>;

    // Cases are filled by position, so the order matters: A is the list worked on, B the second
    // operand, then the expected result. Swapping A and B would change the meaning of every
    // subtraction case.
    struct TCase {
        const char* Name;
        TList A, B;
        TList Expected;
    };
};

using AddressTypes = ::testing::Types<TAddress, TAddress6>;
// Each TYPED_TEST below is built once per address type, with TypeParam naming it, so a table may
// use only values that exist in both widths.
TYPED_TEST_SUITE(RangeAlgebra, AddressTypes);

TYPED_TEST(RangeAlgebra, SubtractAtTheEndsOfTheSpace) {
    using F = TestFixture;
    // B(n) is n addresses above Min and T(n) is n below Max, so T(0) is Max itself. T counts
    // downwards: an ascending range near the top is written {T(3), T(2)}, larger number first.
    const auto B = &FromBottom<TypeParam>;
    const auto T = &FromTop<TypeParam>;
    const TypeParam Min = TAddressSpace<TypeParam>::Min, Max = TAddressSpace<TypeParam>::Max;
    const typename F::TCase Cases[] = {
        {"nothing removed", {{Min, Max}}, {}, {{Min, Max}}},
        {"from nothing", {}, {{Min, Max}}, {}},
        {"everything removed", {{Min, Max}}, {{Min, Max}}, {}},
        {"the first address", {{Min, Max}}, {{Min, Min}}, {{B(1), Max}}},
        {"the last address", {{Min, Max}}, {{Max, Max}}, {{Min, T(1)}}},
        {"both ends", {{Min, Max}}, {{Min, Min}, {Max, Max}}, {{B(1), T(1)}}},
        {"a hole inside", {{Min, Max}}, {{B(5), B(9)}}, {{Min, B(4)}, {B(10), Max}}},
        {"all but the ends", {{Min, Max}}, {{B(1), T(1)}}, {{Min, Min}, {Max, Max}}},
        {"the ends kept short",
         {{Min, B(3)}, {T(3), Max}},
         {{B(2), T(2)}},
         {{Min, B(1)}, {T(1), Max}}},
        {"one hole over three entries",
         {{Min, B(1)}, {B(3), B(4)}, {B(6), B(7)}},
         {{B(1), B(6)}},
         {{Min, Min}, {B(7), B(7)}}},
        {"holes that miss", {{B(3), B(4)}}, {{Min, B(1)}, {B(6), Max}}, {{B(3), B(4)}}},
        {"holes that touch", {{B(3), B(4)}}, {{Min, B(2)}, {B(5), Max}}, {{B(3), B(4)}}},
        {"many holes in one entry",
         {{Min, B(9)}},
         {{B(1), B(1)}, {B(3), B(3)}, {B(9), Max}},
         {{Min, Min}, {B(2), B(2)}, {B(4), B(8)}}},
        {"a hole that runs on to the next entries",
         {{B(0), B(2)}, {B(4), B(6)}, {B(8), B(9)}},
         {{B(2), B(4)}, {B(9), B(9)}},
         {{B(0), B(1)}, {B(5), B(6)}, {B(8), B(8)}}},
    };
    // For example, "one hole over three entries" takes 1-6 out of 0-1, 3-4 and 6-7: the first
    // entry keeps 0, the second disappears and the last keeps 7. In "holes that touch" the holes
    // end at 2 and start again at 5, so the entry 3-4 must come through unchanged.
    for (const auto& Case : Cases) {
        const auto Result = Subtracted(Case.A, Case.B);
        EXPECT_EQ(Result, Case.Expected) << Case.Name;
        // When the comparison above holds, this also checks the table, since an expected list that
        // was not in optimised form would fail here.
        EXPECT_TRUE(IsOptimisedList(Result)) << Case.Name;
    }
}

TYPED_TEST(RangeAlgebra, IntersectAtTheEndsOfTheSpace) {
    using F = TestFixture;
    const auto B = &FromBottom<TypeParam>;
    const auto T = &FromTop<TypeParam>;
    const TypeParam Min = TAddressSpace<TypeParam>::Min, Max = TAddressSpace<TypeParam>::Max;
    const typename F::TCase Cases[] = {
        {"whole space twice", {{Min, Max}}, {{Min, Max}}, {{Min, Max}}},
        {"with nothing", {{Min, Max}}, {}, {}},
        {"nothing with", {}, {{Min, Max}}, {}},
        {"the ends", {{Min, Max}}, {{Min, Min}, {Max, Max}}, {{Min, Min}, {Max, Max}}},
        {"overlaps at both ends",
         {{Min, B(3)}, {T(3), Max}},
         {{B(2), T(2)}},
         {{B(2), B(3)}, {T(3), T(2)}}},
        {"touching is not sharing", {{Min, B(1)}}, {{B(2), Max}}, {}},
        {"one shared address each",
         {{B(0), B(2)}, {B(4), B(6)}},
         {{B(2), B(4)}},
         {{B(2), B(2)}, {B(4), B(4)}}},
        {"one long against many short",
         {{Min, Max}},
         {{B(1), B(1)}, {B(3), B(5)}, {T(0), T(0)}},
         {{B(1), B(1)}, {B(3), B(5)}, {Max, Max}}},
    };
    // "Touching is not sharing" intersects 0-1 with 2-Max: the ranges are neighbours but have no
    // common address, so the result is empty rather than a range whose first address lies past its
    // last.
    for (const auto& Case : Cases) {
        const auto Result = Intersected(Case.A, Case.B);
        EXPECT_EQ(Result, Case.Expected) << Case.Name;
        // Intersection does not depend on the order of its operands, but the function rewrites its
        // first argument in place, so swapping puts each list in both roles.
        EXPECT_EQ(Intersected(Case.B, Case.A), Case.Expected) << Case.Name << ", swapped";
        EXPECT_TRUE(IsOptimisedList(Result)) << Case.Name;
    }
}

TYPED_TEST(RangeAlgebra, DiffGivesEachSide) {
    using TRanges = typename TestFixture::TList;
    const auto B = &FromBottom<TypeParam>;
    const TypeParam Min = TAddressSpace<TypeParam>::Min, Max = TAddressSpace<TypeParam>::Max;

    // Old is 0-3 and new is 2-Max. They share 2-3, which leaves 0-1 only in the old list and 4-Max
    // only in the new one.
    const auto Moved = DiffRangeLists(TRanges{{Min, B(3)}}, TRanges{{B(2), Max}});
    EXPECT_EQ(Moved.OnlyInOld, (TRanges{{Min, B(1)}}));
    EXPECT_EQ(Moved.OnlyInNew, (TRanges{{B(4), Max}}));
    EXPECT_FALSE(Moved.Same());

    const auto Same =
        DiffRangeLists(TRanges{{Min, Min}, {Max, Max}}, TRanges{{Min, Min}, {Max, Max}});
    EXPECT_TRUE(Same.Same());

    // With an empty old list, everything in the new one counts as added and nothing as removed.
    const auto Grown = DiffRangeLists(TRanges{}, TRanges{{Min, Max}});
    EXPECT_TRUE(Grown.OnlyInOld.empty());
    EXPECT_EQ(Grown.OnlyInNew, (TRanges{{Min, Max}}));
}

// Random sets in a window at the bottom and at the top of the space, against bitmaps.
TYPED_TEST(RangeAlgebra, RandomListsAgreeWithBitmaps) {
    // The fixed seed gives the same lists on each run, so a round number in a failure message is
    // enough to reproduce it.
    std::mt19937 Random(97);
    for (const bool AtTop : {false, true}) {
        const TWindow<TypeParam> Window{AtTop};
        for (int Round = 0; Round < 200; ++Round) {
            // Runs of set and clear bits of random lengths, so that ranges of every size meet.
            const auto RandomBits = [&] {
                std::vector<bool> Bits(Window.WindowSize);
                // Run caps the run length for this one bitmap. At 1 the bits strictly alternate,
                // which gives the most ranges; near 64 the ranges are fewer and longer.
                const unsigned Run = 1 + Random() % 64;
                // A random starting state lets the window's first address be in the set or out of
                // it.
                bool On = Random() % 2;
                for (std::size_t I = 0; I < Bits.size();) {
                    const std::size_t Length = 1 + Random() % Run;
                    // The second condition cuts the last run off at the end of the window, so the
                    // write never passes the end of the vector.
                    for (std::size_t J = 0; J < Length && I < Bits.size(); ++J)
                        Bits[I++] = On;
                    // Flipping after each run makes neighbouring runs differ, so each run of set
                    // bits stands for one whole range.
                    On = !On;
                }
                return Bits;
            };
            const std::vector<bool> A = RandomBits(), B = RandomBits();
            std::vector<bool> AndNot(A.size()), And(A.size()), NotAnd(A.size());
            // Reading bits from the left, A = 1110 and B = 0111 give AndNot = 1000, And = 0110 and
            // NotAnd = 0001.
            for (std::size_t I = 0; I < A.size(); ++I) {
                AndNot[I] = A[I] && !B[I];
                And[I] = A[I] && B[I];
                NotAnd[I] = !A[I] && B[I];
            }
            const auto ListA = Window.Ranges(A), ListB = Window.Ranges(B);

            const auto Minus = Subtracted(ListA, ListB);
            ASSERT_EQ(Minus, Window.Ranges(AndNot)) << "round " << Round << " top " << AtTop;
            const auto Shared = Intersected(ListA, ListB);
            ASSERT_EQ(Shared, Window.Ranges(And)) << "round " << Round << " top " << AtTop;
            const auto Diff = DiffRangeLists(ListA, ListB);
            // Minus already matched its bitmap above, so it can serve as the expected old side
            // here.
            ASSERT_EQ(Diff.OnlyInOld, Minus);
            ASSERT_EQ(Diff.OnlyInNew, Window.Ranges(NotAnd));
        }
    }
}

} // namespace
} // namespace zantel

// SPDX-License-Identifier: MIT
// The count of the addresses two optimised lists share, for both address widths: a table at
// the ends of each space, and random lists checked against the engine's own intersection and
// union.
#include "address_spaces.h"
#include "range_list_count.h"
#include "range_list_intersect.h"
#include "range_list_optimiser.h"
#include "range_list_overlap.h"

#include <gtest/gtest.h>

#include <random>
#include <type_traits>
#include <vector>

namespace zantel {
namespace {

using testing_support::FromBottom;
using testing_support::FromTop;

// The fixture holds nothing. It gives the suite its name and type parameter, and each test below
// is built once for TAddress and once for TAddress6, reading the type as TypeParam.
template <class TAddr> class RangeOverlap : public ::testing::Test {};

using AddressTypes = ::testing::Types<TAddress, TAddress6>;
TYPED_TEST_SUITE(RangeOverlap, AddressTypes);

TYPED_TEST(RangeOverlap, CountsAtTheEndsOfTheSpace) {
    using TList = std::vector<TBasicRange<TypeParam>>;
    // B counts up from the bottom and T down from the top, so one table of offsets serves both
    // widths: B(0) is Min and T(1) is the last address but one.
    const auto B = &FromBottom<TypeParam>;
    const auto T = &FromTop<TypeParam>;
    const TypeParam Min = TAddressSpace<TypeParam>::Min, Max = TAddressSpace<TypeParam>::Max;
    // The counts are compared as text because the whole IPv6 space has 2^128 addresses, one more
    // than the largest unsigned 128-bit integer.
    const std::string Whole = std::is_same_v<TypeParam, TAddress>
                                  ? "4294967296"
                                  : "340282366920938463463374607431768211456";
    const std::string AllButOne = std::is_same_v<TypeParam, TAddress>
                                      ? "4294967295"
                                      : "340282366920938463463374607431768211455";
    struct TCase {
        const char* Name;
        TList A, B;
        std::string Common;
    };
    // "one range over several" shares B(1) to B(2), B(4) to B(5) and T(3) to T(1), so 2 + 2 + 3 =
    // 7. "ends that tie" shares B(2) to B(3) and B(6) to B(8), so 2 + 3 = 5.
    const TCase Cases[] = {
        {"both empty", {}, {}, "0"},
        {"one empty", {{Min, Max}}, {}, "0"},
        {"the whole space twice", {{Min, Max}}, {{Min, Max}}, Whole},
        {"the whole space and all but its last address", {{Min, Max}}, {{Min, T(1)}}, AllButOne},
        {"the whole space and all but its first address", {{B(1), Max}}, {{Min, Max}}, AllButOne},
        {"the first address", {{Min, Min}}, {{Min, B(9)}}, "1"},
        {"the last address", {{T(9), Max}}, {{Max, Max}}, "1"},
        {"the two ends against the whole space", {{Min, Min}, {Max, Max}}, {{Min, Max}}, "2"},
        {"touching, not sharing", {{Min, B(4)}}, {{B(5), Max}}, "0"},
        {"one range over several", {{B(1), T(1)}}, {{Min, B(2)}, {B(4), B(5)}, {T(3), Max}}, "7"},
        {"ends that tie", {{B(0), B(3)}, {B(6), B(8)}}, {{B(2), B(3)}, {B(5), B(8)}}, "5"},
        {"interleaved, sharing nothing",
         {{B(0), B(1)}, {B(4), B(5)}, {T(1), Max}},
         {{B(2), B(3)}, {B(6), T(2)}},
         "0"},
    };
    for (const TCase& Case : Cases) {
        EXPECT_EQ(CountCommonAddresses(Case.A, Case.B).ToString(), Case.Common) << Case.Name;
        // The count must not depend on which list comes first, so each uneven case also runs with
        // its sides swapped.
        EXPECT_EQ(CountCommonAddresses(Case.B, Case.A).ToString(), Case.Common) << Case.Name;
    }
}

// Random lists over the whole space, crowded at either end: the count is that of the engine's
// intersection, and the two lists' counts less it are that of their union.
TYPED_TEST(RangeOverlap, RandomListsAgreeWithIntersectionAndUnion) {
    using TList = std::vector<TBasicRange<TypeParam>>;
    std::mt19937_64 Random(20260);
    const auto RandomAddress = [&] {
        const std::uint64_t Offset = Random() % 4096;
        switch (Random() % 3) {
        case 0:
            return FromBottom<TypeParam>(Offset);
        case 1:
            return FromTop<TypeParam>(Offset);
        default:
            if constexpr (std::is_same_v<TypeParam, TAddress>)
                return static_cast<TAddress>(Random());
            else
                return TAddress6{Random(), Random()};
        }
    };
    const auto RandomList = [&] {
        TList List(static_cast<std::size_t>(Random() % 40));
        for (auto& Range : List) {
            Range = {RandomAddress(), RandomAddress()};
            if (Range.Last < Range.First) std::swap(Range.First, Range.Last);
        }
        // The random ranges may overlap, touch or repeat. Without this step an address in two
        // ranges of one list could be counted twice, and the count under test is defined for
        // optimised lists.
        OptimizeRangeList(List);
        return List;
    };
    for (int Round = 0; Round < 500; ++Round) {
        const TList A = RandomList(), B = RandomList();
        TList Shared = A;
        IntersectRangeList(Shared, B);
        const TAddressCount Common = CountCommonAddresses(A, B);
        ASSERT_EQ(Common, CountAddresses(Shared)) << "round " << Round;
        TList Union = A;
        Union.insert(Union.end(), B.begin(), B.end());
        OptimizeRangeList(Union);
        // Both sides are built by adding, so nothing is subtracted. Lists of 10 and 8 addresses
        // that share 3 have a union of 15, and 15 + 3 equals 10 + 8.
        TAddressCount Sum = CountAddresses(Union);
        Sum += Common;
        TAddressCount Both = CountAddresses(A);
        Both += CountAddresses(B);
        ASSERT_EQ(Sum, Both) << "round " << Round;
    }
}

} // namespace
} // namespace zantel

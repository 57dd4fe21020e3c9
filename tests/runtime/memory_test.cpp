// SPDX-License-Identifier: MIT
// The join of a part's entries, gathered in a room of their own, onto the list read before it.
#include "memory.h"
#include "range_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zantel::runtime {
namespace {

TRange6 Entry(std::uint64_t N) {
    return {{0x20010db8u, N}, {0x20010db8u, N + 1}};
}

// The list read by the first half, with Room entries reserved beyond its own, as the reader
// reserves room for the whole file: a large room is mapped on its own, a small one may lie
// anywhere within 32 bytes.
TRangeList6 FirstHalf(std::size_t Count, std::size_t Room) {
    TRangeList6 List;
    List.reserve(Count + Room);
    for (std::size_t I = 0; I < Count; ++I)
        List.push_back(Entry(1000000 + I));
    return List;
}

TEST(AppendRoom, KeepsBothPartsWhereverTheListEnds) {
    // Lists ending anywhere within a page (a page holds 128 entries) and empty ones; second
    // halves of one entry, of one page and of several, of none, and of many page tables' worth
    // (2 MiB, 65,536 entries, each); with room reserved (the pages move into the list) and
    // without (they are copied).
    constexpr std::size_t Span = std::size_t{1} << 21;
    for (const std::size_t Room : {std::size_t{0}, std::size_t{100000}, std::size_t{2000000}}) {
        for (const std::size_t Count1 : {0u, 1u, 2u, 127u, 128u, 129u, 1000u}) {
            for (const std::size_t Count2 : {0u, 1u, 127u, 128u, 5000u, 600000u}) {
                SCOPED_TRACE(testing::Message()
                             << "room " << Room << ", " << Count1 << " then " << Count2);
                TRangeList6 List = FirstHalf(Count1, Room);
                const TRangeList6 Before = List;
                const std::size_t Place =
                    reinterpret_cast<std::uintptr_t>(List.data()) % sizeof(TRange6);
                TEntryRoom<TRange6> Part;
                Part.Reserve(Count2 + 10, Place);
                TRangeList6 Second;
                for (std::size_t I = 0; I < Count2; ++I)
                    Second.push_back(Entry(I * 3));
                Part.Append(Second.data(), Second.size());
                const auto Was = reinterpret_cast<std::uintptr_t>(Part.data());

                AppendRoom(List, Part);
                EXPECT_EQ(Part.size(), 0u);
                ASSERT_GE(List.size(), Count1 + Count2);
                EXPECT_TRUE(std::equal(Before.begin(), Before.end(), List.begin()));
                EXPECT_TRUE(
                    std::equal(Second.begin(), Second.end(), List.data() + (List.size() - Count2)));
                // Whatever lies between copies the entry before it (or the first of the
                // second half), so the set is the same.
                for (std::size_t I = Count1; I + Count2 < List.size(); ++I)
                    ASSERT_EQ(List[I], Count1 > 0 ? Before.back() : Second.front()) << "at " << I;
                // A large part keeps its place within a page table's span, so that its pages
                // moved whole, with copies of no more than an eighth of its entries.
                if (!PlainMemory() && Room >= Count2 * 2 && Count2 >= 600000) {
                    const auto Now =
                        reinterpret_cast<std::uintptr_t>(List.data() + List.size() - Count2);
                    EXPECT_EQ((Now - Was) % Span, 0u);
                    EXPECT_LE(List.size() - Count1 - Count2, Count2 / 8);
                }
                // One free slot stays past the entries, for the inverter.
                if (Count2 > 0) {
                    EXPECT_GT(List.capacity(), List.size());
                }
                // The list stays usable: it grows and frees as any other.
                List.push_back(Entry(7));
                List.shrink_to_fit();
            }
        }
    }
}

} // namespace
} // namespace zantel::runtime

// SPDX-License-Identifier: MIT
// Range list cover: which entries of a list are needed for its union, and what covers the rest.
#pragma once

#include "range_types.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace zantel {

template <class TAddr> class TRangeCover {
public:
    // No single kept entry holds the entry wholly: it is covered by several together.
    static constexpr std::size_t Several = std::numeric_limits<std::uint32_t>::max();

    std::size_t size() const noexcept { return Count; }
    // What the cover says of the entry at Index (in the list's order):
    bool Kept(std::size_t Index) const noexcept { return Keeper(Index) == Index; }
    // Index itself when kept; else the earliest kept entry that holds it wholly, or Several.
    std::size_t Keeper(std::size_t Index) const noexcept {
        return static_cast<std::uint32_t>(Findings[Index]);
    }
    // The index in Ranges() of the range that holds the entry.
    std::size_t RunIndex(std::size_t Index) const noexcept {
        return static_cast<std::size_t>(Findings[Index] >> 32);
    }
    const TBasicRange<TAddr>& Run(std::size_t Index) const noexcept {
        return Union[RunIndex(Index)];
    }
    // The entries' union: ascending, disjoint and non-adjacent.
    const std::vector<TBasicRange<TAddr>>& Ranges() const noexcept { return Union; }

private:
    template <class T>
    friend TRangeCover<T> FindRangeCover(const std::vector<TBasicRange<T>>& Entries);

    // Per entry, in the list's order: its keeper in the low 32 bits, its run's index above.
    std::unique_ptr<std::uint64_t[]> Findings;
    std::size_t Count = 0;
    std::vector<TBasicRange<TAddr>> Union;
};

// Finds a smallest set of Entries (First <= Last, overlaps allowed, fewer than 2^32 - 1) whose
// union is the union of all of them: for each range of the union, the greedy sweep that always
// takes, among the entries starting no later than the first address still uncovered, the one
// that reaches furthest, the earliest entry on a tie. Removing every entry not kept leaves the
// union as it is; removing any kept one as well changes it. O(n log n) time (O(n) for IPv4);
// besides the result, a sorted copy of the entries with their indices while it runs.
template <class TAddr>
TRangeCover<TAddr> FindRangeCover(const std::vector<TBasicRange<TAddr>>& Entries);

extern template TRangeCover<TAddress> FindRangeCover(const std::vector<TRange>&);
extern template TRangeCover<TAddress6> FindRangeCover(const std::vector<TRange6>&);

} // namespace zantel

// Range list cover: which entries of a list are needed for its union, and what covers the rest.
#pragma once

#include "range_types.h"

#include <cstddef>
#include <limits>
#include <vector>

namespace zantel {

// What the cover says of one entry.
struct TCoverFinding {
    // No single kept entry holds the entry wholly: it is covered by several together.
    static constexpr std::size_t Several = std::numeric_limits<std::size_t>::max();

    // The entry's own index when it is kept; else the earliest kept entry that holds it wholly,
    // or Several.
    std::size_t Keeper;
    // The index, in the cover's Union, of the range that holds the entry.
    std::size_t Run;

    bool Kept(std::size_t Index) const noexcept { return Keeper == Index; }
};

template <class TAddr> struct TRangeCover {
    std::vector<TCoverFinding> Findings;   // one per entry, in the entries' order
    std::vector<TBasicRange<TAddr>> Union; // the entries' union: ascending, disjoint, non-adjacent
};

// Finds a smallest set of Entries (any order, First <= Last, overlaps allowed) whose union is
// the union of all of them: for each range of the union, the greedy sweep that always takes,
// among the entries starting no later than the first address still uncovered, the one that
// reaches furthest, the earliest entry on a tie. Removing every entry not kept leaves the union
// as it is; removing any kept one as well changes it. O(n log n) time; extra memory is one
// index per entry besides the result.
template <class TAddr>
TRangeCover<TAddr> FindRangeCover(const std::vector<TBasicRange<TAddr>>& Entries);

extern template TRangeCover<TAddress> FindRangeCover(const std::vector<TBasicRange<TAddress>>&);
extern template TRangeCover<TAddress6> FindRangeCover(const std::vector<TBasicRange<TAddress6>>&);

} // namespace zantel

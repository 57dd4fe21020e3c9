#include "range_list_optimiser.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace zantel {

namespace detail {

// Below this size a comparison sort beats the radix passes' fixed cost.
constexpr std::size_t RadixThreshold = 256;

// Sorts by First with three 11-bit LSD radix passes through one work list of List's length.
// Stable, though the merge below does not need it: its result depends only on the set covered.
void RadixSortByFirst(TRangeList& List) {
    constexpr unsigned Bits = 11;
    constexpr std::size_t Buckets = std::size_t{1} << Bits;
    constexpr std::uint32_t Mask = Buckets - 1;
    constexpr unsigned Passes = 3; // 3 * 11 >= 32

    std::array<std::array<std::size_t, Buckets>, Passes> Counts{};
    for (const TRange& Entry : List)
        for (unsigned Pass = 0; Pass < Passes; ++Pass)
            ++Counts[Pass][(Entry.First >> (Pass * Bits)) & Mask];

    TRangeList Work(List.size());
    TRange* Source = List.data();
    TRange* Target = Work.data();
    for (unsigned Pass = 0; Pass < Passes; ++Pass) {
        auto& Count = Counts[Pass];
        // A pass whose digit is the same for every entry would only copy: skip it.
        if (Count[(Source[0].First >> (Pass * Bits)) & Mask] == List.size()) continue;
        std::size_t Offset = 0;
        for (std::size_t& C : Count)
            Offset += std::exchange(C, Offset);
        for (std::size_t I = 0; I < List.size(); ++I) {
            const TRange Entry = Source[I];
            Target[Count[(Entry.First >> (Pass * Bits)) & Mask]++] = Entry;
        }
        std::swap(Source, Target);
    }
    if (Source != List.data()) List.swap(Work);
}

bool IsSortedByFirst(const TRangeList& List) noexcept {
    for (std::size_t I = 1; I < List.size(); ++I)
        if (List[I].First < List[I - 1].First) return false;
    return true;
}

} // namespace detail

void OptimizeRangeList(TRangeList& List) {
    if (List.size() < 2) return;

    if (!detail::IsSortedByFirst(List)) {
        if (List.size() < detail::RadixThreshold)
            std::stable_sort(List.begin(), List.end(),
                             [](const TRange& A, const TRange& B) { return A.First < B.First; });
        else
            detail::RadixSortByFirst(List);
    }

    // Sorted by First, an entry can touch only the block formed last: it joins that block when
    // it starts no later than one past the block's end. Last == MaxAddress has no "one past".
    std::size_t Blocks = 0;
    for (std::size_t I = 1; I < List.size(); ++I) {
        TRange& Block = List[Blocks];
        const TRange Entry = List[I];
        if (Block.Last == MaxAddress || Entry.First <= Block.Last + 1) {
            if (Entry.Last > Block.Last) Block.Last = Entry.Last;
        } else {
            List[++Blocks] = Entry;
        }
    }
    List.resize(Blocks + 1);
}

bool IsOptimized(const TRangeList& List) noexcept {
    for (std::size_t I = 0; I < List.size(); ++I) {
        if (List[I].First > List[I].Last) return false;
        // The next block must start at least two past this one's end.
        if (I > 0 && (List[I - 1].Last == MaxAddress || List[I].First <= List[I - 1].Last + 1))
            return false;
    }
    return true;
}

} // namespace zantel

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

// Below this size a bucket is finished by insertion sort.
constexpr std::size_t InsertionThreshold = 32;

void InsertionSortByFirst(TRange* Begin, TRange* End) noexcept {
    for (TRange* I = Begin + 1; I < End; ++I) {
        const TRange Entry = *I;
        TRange* J = I;
        for (; J > Begin && Entry.First < J[-1].First; --J)
            *J = J[-1];
        *J = Entry;
    }
}

// Sorts [Begin, End) by First in place: an MSD radix sort on the byte at Shift (24, 16, 8, 0),
// permuting each entry straight into its bucket (American flag sort), then each bucket on the
// next byte. No work list: the only extra memory is the bucket counts, one set per level.
// Not stable; the merge does not need it, as its result depends only on the set covered.
void RadixSortByFirst(TRange* Begin, TRange* End, unsigned Shift) noexcept {
    constexpr std::size_t Buckets = 256;
    for (;;) {
        const std::size_t Count = static_cast<std::size_t>(End - Begin);
        if (Count < InsertionThreshold) {
            InsertionSortByFirst(Begin, End);
            return;
        }
        std::array<std::size_t, Buckets> Sizes{};
        for (const TRange* P = Begin; P != End; ++P)
            ++Sizes[(P->First >> Shift) & 0xFF];
        // One bucket holds everything: this byte sorts nothing, go on with the next.
        if (Sizes[(Begin->First >> Shift) & 0xFF] == Count) {
            if (Shift == 0) return;
            Shift -= 8;
            continue;
        }
        std::array<std::size_t, Buckets> Heads, Tails;
        std::size_t Offset = 0;
        for (std::size_t B = 0; B < Buckets; ++B) {
            Heads[B] = Offset;
            Offset += Sizes[B];
            Tails[B] = Offset;
        }
        for (std::size_t B = 0; B < Buckets; ++B) {
            while (Heads[B] < Tails[B]) {
                // Carry the entry at the bucket's head to its own bucket, swapping out what
                // lies there, until one that belongs here comes back.
                TRange Entry = Begin[Heads[B]];
                std::size_t Target = (Entry.First >> Shift) & 0xFF;
                while (Target != B) {
                    std::swap(Entry, Begin[Heads[Target]++]);
                    Target = (Entry.First >> Shift) & 0xFF;
                }
                Begin[Heads[B]++] = Entry;
            }
        }
        if (Shift == 0) return;
        TRange* Bucket = Begin;
        for (std::size_t B = 0; B < Buckets; ++B) {
            RadixSortByFirst(Bucket, Bucket + Sizes[B], Shift - 8);
            Bucket += Sizes[B];
        }
        return;
    }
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
            detail::RadixSortByFirst(List.data(), List.data() + List.size(), 24);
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

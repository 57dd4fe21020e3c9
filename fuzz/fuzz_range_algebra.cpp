// SPDX-License-Identifier: MIT
// The set algebra on lists of both address widths built from the input bytes, many of their
// ends at the ends of the space. Checks, for optimised A and B: (A minus B) joined with (A and
// B) is A; (A minus B) shares nothing with B; the difference taken both ways gives the same two
// sides swapped; the counts of addresses add up as sets do and equal the sum of the range sizes
// in wide arithmetic; and the prefix blocks of A, checked one by one and written as "cidr"
// lines, read back by the reader, are A.
#include "address_text.h"
#include "fuzz_check.h"
#include "range_list_cidr.h"
#include "range_list_count.h"
#include "range_list_difference.h"
#include "range_list_intersect.h"
#include "range_list_optimiser.h"
#include "range_list_reader.h"
#include "range_list_subtract.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

using namespace zantel;

// Reads the input a few bytes at a time; past its end every read gives zeros.
struct TBytes {
    const std::uint8_t* Data;
    std::size_t Size;

    bool Empty() const { return Size == 0; }
    std::uint64_t Take(std::size_t Count) {
        std::uint64_t Value = 0;
        for (std::size_t I = 0; I < Count; ++I) {
            Value = Value << 8 | (Size ? *Data : 0);
            if (Size) ++Data, --Size;
        }
        return Value;
    }
};

// An address near the bottom, near the top, or anywhere, as the next byte says.
TAddress TakeAddress(TBytes& Bytes, TAddress) {
    switch (Bytes.Take(1) % 4) {
    case 0:
        return static_cast<TAddress>(Bytes.Take(1));
    case 1:
        return MaxAddress - static_cast<TAddress>(Bytes.Take(1));
    default:
        return static_cast<TAddress>(Bytes.Take(4));
    }
}
TAddress6 TakeAddress(TBytes& Bytes, TAddress6) {
    switch (Bytes.Take(1) % 5) {
    case 0:
        return {0, Bytes.Take(1)};
    case 1:
        return {~std::uint64_t{0}, ~Bytes.Take(1)};
    case 2: // near the boundary of the two halves
        return {Bytes.Take(1) % 2, ~std::uint64_t{0} - Bytes.Take(1) + 128};
    default:
        return {Bytes.Take(8), Bytes.Take(8)};
    }
}

// The in-place operations as functions of two lists, for comparisons.
template <class TAddr>
std::vector<TBasicRange<TAddr>> Subtracted(std::vector<TBasicRange<TAddr>> List,
                                           const std::vector<TBasicRange<TAddr>>& Removed) {
    SubtractRangeList(List, Removed);
    return List;
}
template <class TAddr>
std::vector<TBasicRange<TAddr>> Intersected(std::vector<TBasicRange<TAddr>> List,
                                            const std::vector<TBasicRange<TAddr>>& Other) {
    IntersectRangeList(List, Other);
    return List;
}

// The reference merge: sort, then join overlapping and touching ranges.
template <class TAddr> void Merge(std::vector<TBasicRange<TAddr>>& List) {
    std::sort(List.begin(), List.end(),
              [](const auto& A, const auto& B) { return A.First < B.First; });
    std::size_t Kept = 0;
    for (std::size_t I = 0; I < List.size(); ++I) {
        if (Kept > 0 && (List[Kept - 1].Last == TAddressSpace<TAddr>::Max ||
                         List[I].First <= NextAddress(List[Kept - 1].Last)))
            List[Kept - 1].Last = std::max(List[Kept - 1].Last, List[I].Last);
        else
            List[Kept++] = List[I];
    }
    List.resize(Kept);
}

void Optimise(TRangeList& List) {
    OptimizeRangeList(List);
}
void Optimise(TRangeList6& List) {
    Merge(List);
}

template <class TAddr> bool IsOptimisedList(const std::vector<TBasicRange<TAddr>>& List) {
    for (std::size_t I = 0; I < List.size(); ++I) {
        if (List[I].Last < List[I].First) return false;
        if (I > 0 && (List[I - 1].Last == TAddressSpace<TAddr>::Max ||
                      List[I].First <= NextAddress(List[I - 1].Last)))
            return false;
    }
    return true;
}

template <class TAddr>
std::vector<TBasicRange<TAddr>> Join(std::vector<TBasicRange<TAddr>> A,
                                     const std::vector<TBasicRange<TAddr>>& B) {
    A.insert(A.end(), B.begin(), B.end());
    Optimise(A);
    return A;
}

// The sum of the range sizes in 128 bits and a carry, apart from the engine's count.
__extension__ typedef unsigned __int128 TWide;
struct TWideSum {
    TWide Low = 0;
    unsigned Carry = 0;
    void Add(TWide Size) {
        Low += Size;
        if (Low < Size) ++Carry;
    }
};
TWide Wide(TAddress A) {
    return A;
}
TWide Wide(TAddress6 A) {
    return TWide{A.High} << 64 | A.Low;
}
template <class TAddr> bool CountIsSumOfSizes(const std::vector<TBasicRange<TAddr>>& List) {
    TWideSum Sum;
    for (const auto& Range : List) {
        const TWide Distance = Wide(Range.Last) - Wide(Range.First);
        Sum.Add(Distance);
        Sum.Add(1);
    }
    // Carry * 2^128 + Low, built as that many whole spaces and one range from zero.
    TAddressCount Built;
    for (unsigned I = 0; I < Sum.Carry; ++I)
        Built.AddRange(TRange6{MinAddress6, MaxAddress6});
    if (Sum.Low != 0)
        Built.AddRange(TRange6{MinAddress6,
                               {static_cast<std::uint64_t>((Sum.Low - 1) >> 64),
                                static_cast<std::uint64_t>(Sum.Low - 1)}});
    return CountAddresses(List) == Built;
}

// The blocks of each range, in order, are aligned, follow one another without a gap and
// cover the range exactly.
template <class TAddr> void CheckBlocks(const std::vector<TBasicRange<TAddr>>& List) {
    for (const auto& Range : List) {
        TAddr Expected = Range.First;
        bool Done = false;
        ForEachPrefixBlock(Range, [&](const TBasicPrefixBlock<TAddr>& Block) {
            FUZZ_CHECK(!Done && Block.First == Expected);
            const TBasicRange<TAddr> Covered = BlockRange(Block);
            FUZZ_CHECK(SinglePrefixLength(Covered) == std::optional<unsigned>(Block.Length));
            FUZZ_CHECK(Covered.Last <= Range.Last);
            if (Covered.Last == Range.Last)
                Done = true;
            else
                Expected = NextAddress(Covered.Last);
        });
        FUZZ_CHECK(Done);
        std::uint64_t Walked = 0;
        ForEachPrefixBlock(Range, [&](const TBasicPrefixBlock<TAddr>&) { ++Walked; });
        FUZZ_CHECK(CountPrefixBlocks(std::vector<TBasicRange<TAddr>>{Range}) == Walked);
    }
}

// The "cidr" lines as text, read back by the reader and optimised, are the list.
template <class TAddr> void CheckCidrText(const std::vector<TBasicRange<TAddr>>& List) {
    std::vector<char> Text;
    char Line[MaxPrefixLineLengthOf<TAddr>];
    for (const TBasicRange<TAddr>& Range : List)
        ForEachPrefixBlock(Range, [&](const TBasicPrefixBlock<TAddr>& Block) {
            const char* const Begin = Line;
            const char* const End = WritePrefixLine(Block, Line);
            Text.insert(Text.end(), Begin, End);
        });
    if constexpr (std::is_same_v<TAddr, TAddress>) { // a range's blocks written by one call
        std::vector<char> Lines;
        char Written[MaxPrefixLinesLength];
        for (const TRange& Range : List)
            Lines.insert(Lines.end(), Written, WritePrefixLines(Range, Written));
        FUZZ_CHECK(Lines == Text);
    }
    std::vector<TBasicRange<TAddr>> Read;
    std::size_t Bad = 0;
    ReadRangeList(TTextLines(std::string_view(Text.data(), Text.size())), Read,
                  [&](std::size_t) { ++Bad; });
    FUZZ_CHECK(Bad == 0);
    OptimizeRangeList(Read);
    FUZZ_CHECK(Read == List);
}

// An IPv4 list cut into batches (of 1 to 4 entries, as their first entries say) and merged as
// the CLI's reader merges them, each with the list before it: in ascending or descending order
// it gives its optimised form outright (turned round when descending); in any order, the same
// once optimised. Two halves merged on their own and joined end to end, as the reader joins the
// parts of a file, give the same once optimised.
void CheckMergeOrderedRun(TRangeList Raw) {
    TRangeList Expected = Raw;
    Merge(Expected);
    // Merges Source a batch at a time.
    const auto MergedInBatches = [](const TRangeList& Source) {
        TRangeList List;
        for (std::size_t Begin = 0; Begin < Source.size();) {
            const std::size_t Count =
                std::min<std::size_t>(1 + Source[Begin].First % 4, Source.size() - Begin);
            const std::size_t From = List.empty() ? 0 : List.size() - 1;
            List.insert(List.end(), Source.begin() + static_cast<std::ptrdiff_t>(Begin),
                        Source.begin() + static_cast<std::ptrdiff_t>(Begin + Count));
            TRunOrder Order;
            List.resize(static_cast<std::size_t>(
                MergeOrderedRun(List.data(), List.data() + From, List.data() + List.size(), Order) -
                List.data()));
            Begin += Count;
        }
        return List;
    };
    for (const TRunOrder Shape : {TRunOrder::None, TRunOrder::Ascending, TRunOrder::Descending}) {
        if (Shape != TRunOrder::None)
            std::sort(Raw.begin(), Raw.end(), [Shape](const TRange& A, const TRange& B) {
                return Shape == TRunOrder::Ascending ? A.First < B.First : A.First > B.First;
            });
        TRangeList List = MergedInBatches(Raw);
        if (Shape == TRunOrder::Descending) std::reverse(List.begin(), List.end());
        if (Shape != TRunOrder::None) FUZZ_CHECK(List == Expected);
        OptimizeRangeList(List);
        FUZZ_CHECK(List == Expected);
        // The halves, each merged a batch at a time on its own, then joined end to end.
        const std::size_t Middle = Raw.size() / 2;
        TRangeList First = MergedInBatches(
            TRangeList(Raw.begin(), Raw.begin() + static_cast<std::ptrdiff_t>(Middle)));
        const TRangeList Second = MergedInBatches(
            TRangeList(Raw.begin() + static_cast<std::ptrdiff_t>(Middle), Raw.end()));
        First.insert(First.end(), Second.begin(), Second.end());
        OptimizeRangeList(First);
        FUZZ_CHECK(First == Expected);
    }
}

template <class TAddr> void Check(TBytes& Bytes) {
    using TList = std::vector<TBasicRange<TAddr>>;
    TList A, B;
    const std::size_t Entries = Bytes.Take(1) % 32;
    for (std::size_t I = 0; I < Entries && !Bytes.Empty(); ++I) {
        TAddr First = TakeAddress(Bytes, TAddr{}), Last = TakeAddress(Bytes, TAddr{});
        if (Last < First) std::swap(First, Last);
        (Bytes.Take(1) % 2 ? A : B).push_back({First, Last});
    }
    if constexpr (std::is_same_v<TAddr, TAddress>) CheckMergeOrderedRun(A);
    Optimise(A);
    Optimise(B);

    const TList Minus = Subtracted(A, B);
    const TList Both = Intersected(A, B);
    FUZZ_CHECK(IsOptimisedList(Minus));
    FUZZ_CHECK(IsOptimisedList(Both));
    FUZZ_CHECK(Join(Minus, Both) == A);
    FUZZ_CHECK(Intersected(Minus, B).empty());
    FUZZ_CHECK(Intersected(B, A) == Both);

    const auto Forward = DiffRangeLists(A, B);
    const auto Backward = DiffRangeLists(B, A);
    FUZZ_CHECK(Forward.OnlyInOld == Backward.OnlyInNew);
    FUZZ_CHECK(Forward.OnlyInNew == Backward.OnlyInOld);
    FUZZ_CHECK(Forward.OnlyInOld == Minus);
    FUZZ_CHECK(Forward.Same() == (A == B));
    FUZZ_CHECK(Intersected(Forward.OnlyInOld, Forward.OnlyInNew).empty());

    // |A| + |B| = |A or B| + |A and B|; |A| = |A minus B| + |A and B|.
    TAddressCount Left = CountAddresses(A), Right = CountAddresses(Join(A, B));
    Left += CountAddresses(B);
    Right += CountAddresses(Both);
    FUZZ_CHECK(Left == Right);
    TAddressCount Parts = CountAddresses(Minus);
    Parts += CountAddresses(Both);
    FUZZ_CHECK(Parts == CountAddresses(A));
    FUZZ_CHECK(CountIsSumOfSizes(A));
    FUZZ_CHECK(CountIsSumOfSizes(Minus));

    CheckBlocks(A);
    CheckCidrText(A);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    TBytes Bytes{Data, Size};
    if (Bytes.Take(1) % 2)
        Check<TAddress>(Bytes);
    else
        Check<TAddress6>(Bytes);
    return 0;
}

// SPDX-License-Identifier: MIT
#include "range_list_optimiser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace zantel {

namespace {

// Below this size a comparison sort beats the radix passes' fixed cost.
constexpr std::size_t RadixThreshold = 256;

// Below this size a bucket is finished by insertion sort.
constexpr std::size_t InsertionThreshold = 32;

// Buckets up to this size are finished by LSD passes through a scratch area of this many
// entries (512 KiB), which stays in cache; larger ones are split on their next byte first.
constexpr std::size_t ScratchEntries = std::size_t{1} << 16;

constexpr std::size_t Buckets = 256;

// Moves every entry of a range into its bucket: Sizes[B] entries go to bucket B, the buckets
// one after another from Begin, and Digit(Entry) names an entry's bucket (American flag sort's
// permutation). Rather than carry one
// entry along its cycle, where every step waits for the load of the step before, each round
// walks the unplaced part of every bucket and swaps each entry straight to its bucket's head:
// the loads of one walk do not depend on each other, so the memory serves several at once.
// On 1M mixed entries the IPv4 optimiser went from 17.0 to 8.4 ms, the IPv6 one from 54 to 43.
template <class TEntry, std::size_t Buckets, class TDigit>
void PermuteIntoBuckets(TEntry* Begin, const std::array<std::size_t, Buckets>& Sizes,
                        TDigit Digit) noexcept {
    static_assert(Buckets <= 65536, "bucket numbers are kept as unsigned short");
    std::array<std::size_t, Buckets> Heads, Tails; // bucket B is Begin[Heads[B], Tails[B])
    std::size_t Offset = 0;
    for (std::size_t B = 0; B < Buckets; ++B) {
        Heads[B] = Offset;
        Offset += Sizes[B];
        Tails[B] = Offset;
    }
    std::array<unsigned short, Buckets> Unplaced; // buckets with entries left to place
    std::size_t Count = 0;
    for (std::size_t B = 0; B < Buckets; ++B)
        if (Heads[B] < Tails[B]) Unplaced[Count++] = static_cast<unsigned short>(B);
    while (Count > 0) {
        std::size_t Left = 0;
        for (std::size_t R = 0; R < Count; ++R) {
            const std::size_t B = Unplaced[R];
            // Heads[B] never passes I: it moves at most once a step, I once every step. What
            // the swap brings to I is an unplaced entry, left to the next round.
            for (std::size_t I = Heads[B], Tail = Tails[B]; I < Tail; ++I)
                std::swap(Begin[I], Begin[Heads[Digit(Begin[I])]++]);
            if (Heads[B] < Tails[B]) Unplaced[Left++] = static_cast<unsigned short>(B);
        }
        Count = Left;
    }
}

// PermuteIntoBuckets as two tasks at once (RunBoth), with no memory besides a small buffer:
// each bucket's slots are parted in two, the first part the first task's and the second the
// second's, and each task moves the entries in its own slots into its own slots of their
// buckets while there is room there. The entries neither could place (a few in a list in no
// order, where each task's part holds about half of each bucket) are then taken out and put in
// the slots left, by bucket; when they are too many for the buffer (a list ordered one way in
// one part and another in the other), the permutation is finished on one thread. On 1M mixed
// IPv6 entries (bench/engine_bench, Optimize6TwoThreads, medians of 15 alternating runs): 17.5
// ms against 19.5 with the permutation on one thread (best runs 14.4 against 17.0); the buffer
// held 5-7% of the entries in the tests' lists in no order, at most a sixteenth by design.
template <class TEntry, std::size_t Buckets, class TDigit>
void PermuteIntoBucketsInTwo(TEntry* Begin, const std::array<std::size_t, Buckets>& Sizes,
                             TDigit Digit, const TRunBoth& RunBoth) {
    std::array<std::size_t, Buckets> Heads[2], Tails[2];
    std::size_t Offset = 0;
    for (std::size_t B = 0; B < Buckets; ++B) {
        const std::size_t Half = Sizes[B] / 2;
        Heads[0][B] = Offset;
        Tails[0][B] = Heads[1][B] = Offset + Half;
        Offset += Sizes[B];
        Tails[1][B] = Offset;
    }
    const std::size_t Total = Offset;
    const auto Task = [&](int T) {
        std::array<std::size_t, Buckets>& Head = Heads[T];
        const std::array<std::size_t, Buckets>& Tail = Tails[T];
        // Rounds as PermuteIntoBuckets's, each walking the unplaced part of every bucket; an
        // entry whose bucket has no room left in this task's part stays where it is, and the
        // rounds end once one places nothing.
        for (bool Placed = true; Placed;) {
            Placed = false;
            for (std::size_t B = 0; B < Buckets; ++B) {
                for (std::size_t I = Head[B]; I < Tail[B]; ++I) {
                    const std::size_t D = Digit(Begin[I]);
                    if (Head[D] == Tail[D]) continue;
                    std::swap(Begin[I], Begin[Head[D]++]);
                    Placed = true;
                }
            }
        }
    };
    RunBoth([&] { Task(0); }, [&] { Task(1); });
    std::size_t Left = 0;
    for (int T = 0; T < 2; ++T)
        for (std::size_t B = 0; B < Buckets; ++B)
            Left += Tails[T][B] - Heads[T][B];
    if (Left == 0) return;
    if (Left > Total / 16) {
        // Most entries of each bucket are in place: the walk moves them little.
        PermuteIntoBuckets(Begin, Sizes, Digit);
        return;
    }
    std::vector<TEntry> Buffer;
    Buffer.reserve(Left);
    for (int T = 0; T < 2; ++T)
        for (std::size_t B = 0; B < Buckets; ++B)
            Buffer.insert(Buffer.end(), Begin + Heads[T][B], Begin + Tails[T][B]);
    for (const TEntry& Entry : Buffer) {
        const std::size_t D = Digit(Entry);
        const int T = Heads[0][D] < Tails[0][D] ? 0 : 1;
        Begin[Heads[T][D]++] = Entry;
    }
}

inline std::size_t DigitOf(const TRange& Entry, unsigned Shift) noexcept {
    return (Entry.First >> Shift) & 0xFF;
}

void InsertionSortByFirst(TRange* Begin, TRange* End) noexcept {
    for (TRange* I = Begin + 1; I < End; ++I) {
        const TRange Entry = *I;
        TRange* J = I;
        for (; J > Begin && Entry.First < J[-1].First; --J)
            *J = J[-1];
        *J = Entry;
    }
}

// Splits [Begin, End) on the byte of First at Shift: each entry is moved into its bucket
// (PermuteIntoBuckets), and the buckets' sizes are returned.
std::array<std::size_t, Buckets> SplitOnByte(TRange* Begin, TRange* End, unsigned Shift) noexcept {
    std::array<std::size_t, Buckets> Sizes{};
    for (const TRange* P = Begin; P != End; ++P)
        ++Sizes[DigitOf(*P, Shift)];
    PermuteIntoBuckets(Begin, Sizes,
                       [Shift](const TRange& Entry) noexcept { return DigitOf(Entry, Shift); });
    return Sizes;
}

// Runs SortBuckets(BucketsBegin, From, To) over the buckets laid out from Begin with sizes
// Sizes: as two tasks of about half the entries each when RunBoth is given (the buckets are
// independent), else as one. Returns the entries of the first of two tasks, whose From is 0, or
// 0 when one task took them all.
template <class TEntry, std::size_t Count, class TSortBuckets>
std::size_t SortBucketsInTwo(TEntry* Begin, const std::array<std::size_t, Count>& Sizes,
                             const TRunBoth& RunBoth, TSortBuckets&& SortBuckets) {
    std::size_t Split = 0, Before = 0, Total = 0;
    for (const std::size_t Size : Sizes)
        Total += Size;
    while (RunBoth && Split < Count && Before + Sizes[Split] <= Total / 2)
        Before += Sizes[Split++];
    if (Before == 0) {
        SortBuckets(Begin, 0, Count);
        return 0;
    }
    RunBoth([&] { SortBuckets(Begin, 0, Split); },
            [&] { SortBuckets(Begin + Before, Split, Count); });
    return Before;
}

// Sorts [Begin, End) (at most ScratchEntries) by the bytes of First from Shift down to 0, one
// stable counting pass per byte, least significant first, through Scratch.
void LsdSortByFirst(TRange* Begin, TRange* End, unsigned Shift, TRange* Scratch) noexcept {
    const std::size_t Count = static_cast<std::size_t>(End - Begin);
    TRange* Source = Begin;
    TRange* Target = Scratch;
    for (unsigned Pass = 0; Pass <= Shift; Pass += 8) {
        std::array<std::size_t, Buckets> Offsets{};
        for (std::size_t I = 0; I < Count; ++I)
            ++Offsets[DigitOf(Source[I], Pass)];
        // A byte that is the same for every entry would only copy: skip it.
        if (Offsets[DigitOf(Source[0], Pass)] == Count) continue;
        std::size_t Offset = 0;
        for (std::size_t& O : Offsets)
            Offset += std::exchange(O, Offset);
        for (std::size_t I = 0; I < Count; ++I)
            Target[Offsets[DigitOf(Source[I], Pass)]++] = Source[I];
        std::swap(Source, Target);
    }
    if (Source != Begin) std::copy(Source, Source + Count, Begin);
}

// Sorts [Begin, End) by First in place, given that all entries agree on the bytes above Shift
// (24, 16, 8 or 0): a large range is split on the byte at Shift by permuting each entry
// straight into its bucket (American flag sort), and each bucket goes on with the next byte.
// Not stable; the merge does not need it, as its result depends only on the set covered.
// Measured on a million unordered mixed entries (bench/engine_bench, Optimize): sorting and
// merging take 18.6 ms against 70 ms with std::sort, and zantel-cli optimizar on the same
// list 88 ms against 122 ms.
void RadixSortByFirst(TRange* Begin, TRange* End, unsigned Shift, TRange* Scratch) noexcept {
    const std::size_t Count = static_cast<std::size_t>(End - Begin);
    if (Count < InsertionThreshold) return InsertionSortByFirst(Begin, End);
    if (Count <= ScratchEntries) return LsdSortByFirst(Begin, End, Shift, Scratch);

    const std::array<std::size_t, Buckets> Sizes = SplitOnByte(Begin, End, Shift);
    if (Shift == 0) return;
    TRange* Bucket = Begin;
    for (std::size_t B = 0; B < Buckets; ++B) {
        RadixSortByFirst(Bucket, Bucket + Sizes[B], Shift - 8, Scratch);
        Bucket += Sizes[B];
    }
}

template <class TAddr> bool IsSortedByFirst(const std::vector<TBasicRange<TAddr>>& List) noexcept {
    for (std::size_t I = 1; I < List.size(); ++I)
        if (List[I].First < List[I - 1].First) return false;
    return true;
}

template <class TAddr>
bool IsSortedByFirstDescending(const std::vector<TBasicRange<TAddr>>& List) noexcept {
    for (std::size_t I = 1; I < List.size(); ++I)
        if (List[I - 1].First < List[I].First) return false;
    return true;
}

// Sorts by First; the order among equal First is free, as the merge's result depends only on
// the set covered.
void SortByFirst(TRangeList& List) {
    if (List.size() < RadixThreshold)
        std::stable_sort(List.begin(), List.end(),
                         [](const TRange& A, const TRange& B) { return A.First < B.First; });
    else {
        // The scratch area is bounded, so a large list still sorts almost in place.
        const std::unique_ptr<TRange[]> Scratch(new TRange[std::min(List.size(), ScratchEntries)]);
        RadixSortByFirst(List.data(), List.data() + List.size(), 24, Scratch.get());
    }
}

// Merges the ascending run at the start of [Begin, End) (not empty) in place into the blocks it
// covers and returns their end; Stop is set to the first entry that starts below the one before
// it, or End, and the entries from there on are left as they were. Ascending by First, the
// running maximum of Last is the end of the block being formed, and an entry starts a new block
// exactly when it starts more than one past it, so the only chain from entry to entry is that
// maximum: no branch on whether an entry merges, which a list of prefix blocks decides at
// random. An entry's First is stored in the slot past the block being formed, which holds
// nothing yet (at most the entry itself) and becomes the next block's when the entry starts one.
// One past an end is taken in 64 bits, so the space's last address needs no guard.
TRange* MergeSorted(TRange* Begin, TRange* End, TRange*& Stop) noexcept {
    TRange* Out = Begin;
    std::uint64_t BlockLast = Begin->Last;
    TAddress PreviousFirst = Begin->First;
    TRange* P = Begin + 1;
    for (; P != End; ++P) {
        const TAddress First = P->First;
        if (First < PreviousFirst) break;
        PreviousFirst = First;
        const std::uint64_t Starts = std::uint64_t{First} > BlockLast + 1;
        Out->Last = static_cast<TAddress>(BlockLast);
        Out[1].First = First;
        Out += Starts;
        BlockLast = std::max<std::uint64_t>(BlockLast, P->Last);
    }
    Out->Last = static_cast<TAddress>(BlockLast);
    Stop = P;
    return Out + 1;
}

// Below this size an IPv6 bucket is finished by a comparison sort. On a million mixed IPv6
// entries the radix sort takes 65 ms where std::sort alone takes 95 ms; thresholds of 128 and
// 1024 measured 70 and 57-99 ms (noisy, shared machine).
constexpr std::size_t ComparisonThreshold6 = 32;

// Byte Index of an IPv6 entry's First, 0 the most significant.
inline std::size_t DigitOf(const TRange6& Entry, unsigned Index) noexcept {
    const std::uint64_t Half = Index < 8 ? Entry.First.High : Entry.First.Low;
    return static_cast<std::size_t>(Half >> (56 - 8 * (Index % 8))) & 0xFF;
}

void InsertionSortByFirst(TRange6* Begin, TRange6* End) noexcept {
    for (TRange6* I = Begin + 1; I < End; ++I) {
        const TRange6 Entry = *I;
        TRange6* J = I;
        for (; J > Begin && Entry.First < J[-1].First; --J)
            *J = J[-1];
        *J = Entry;
    }
}

// Buckets up to this size are sorted through a scratch area of this many entries (64 KiB),
// which stays in cache; larger ones are split in place first.
constexpr std::size_t ScratchEntries6 = 2048;

// The bits where the First of some entry differs from Head, in each half.
struct TDifferences {
    std::uint64_t High = 0, Low = 0;
};

TDifferences DifferencesFrom(const TAddress6& Head, const TRange6* Begin,
                             const TRange6* End) noexcept {
    TDifferences Diff;
    for (const TRange6* P = Begin; P != End; ++P) {
        Diff.High |= P->First.High ^ Head.High;
        Diff.Low |= P->First.Low ^ Head.Low;
    }
    return Diff;
}

// The byte, 0 the most significant, that holds the highest bit of Diff; 16 when there is none.
unsigned FirstDifferingByte(TDifferences Diff) noexcept {
    return Diff.High != 0  ? static_cast<unsigned>(std::countl_zero(Diff.High)) / 8
           : Diff.Low != 0 ? 8 + static_cast<unsigned>(std::countl_zero(Diff.Low)) / 8
                           : 16;
}

// Sorts [Begin, End) (at most ScratchEntries6) by First, given that all entries agree on the
// bytes before Index: the first byte where they differ splits them into buckets through
// Scratch, in one pass each way, and each bucket goes on from the byte after it. After the
// wide split of a million mixed entries the buckets hold about 250 entries each, which a byte
// mostly spreads one to a bucket: permuted in place, with two bytes counted a pass, they took
// 16 ms of the 37 (bench/engine_bench, Optimize6); this way Optimize6 takes 23-25 ms, and
// Optimize6TwoThreads 18-21 against 24.
void ScratchSortByFirst6(TRange6* Begin, TRange6* End, unsigned Index, TRange6* Scratch) noexcept {
    Index = std::max(Index, FirstDifferingByte(DifferencesFrom(Begin->First, Begin, End)));
    if (Index == 16) return; // every First is the same
    std::array<std::uint32_t, Buckets> Heads{};
    for (const TRange6* P = Begin; P != End; ++P)
        ++Heads[DigitOf(*P, Index)];
    std::uint32_t Offset = 0;
    for (std::uint32_t& Head : Heads)
        Offset += std::exchange(Head, Offset);
    for (const TRange6* P = Begin; P != End; ++P)
        Scratch[Heads[DigitOf(*P, Index)]++] = *P;
    std::memcpy(static_cast<void*>(Begin), Scratch,
                static_cast<std::size_t>(End - Begin) * sizeof(TRange6));
    if (Index == 15) return;
    // Heads[B] is now the end of bucket B.
    std::uint32_t From = 0;
    for (const std::uint32_t To : Heads) {
        if (To - From >= ComparisonThreshold6)
            ScratchSortByFirst6(Begin + From, Begin + To, Index + 1, Scratch);
        else if (To - From > 1)
            InsertionSortByFirst(Begin + From, Begin + To);
        From = To;
    }
}

// Sorts [Begin, End) by First in place, given that all entries agree on the bytes before
// Index: bytes on which every entry agrees are skipped, a byte that differs splits the range
// by permuting each entry straight into its bucket (American flag sort), and each bucket goes
// on with the next byte, through Scratch once it is small enough.
// Each counting pass counts two bytes and finds the bits where entries differ, so that a byte
// every entry shares (the leading "2" of global unicast, the zeros of a prefix's host part)
// costs no pass of its own, and a bucket whose entries all start alike ends at once; small
// buckets are finished where they are met, without a call each. On 1M mixed IPv6 entries
// (bench/engine_bench, Optimize6): 46 ms with one byte counted a pass and a call per bucket,
// 39 ms with this.
void RadixSortByFirst6(TRange6* Begin, TRange6* End, unsigned Index, TRange6* Scratch) noexcept {
    const std::size_t Count = static_cast<std::size_t>(End - Begin);
    if (Count <= ScratchEntries6) return ScratchSortByFirst6(Begin, End, Index, Scratch);
    std::array<std::size_t, Buckets> Sizes, Next;
    for (;;) {
        if (Index == 16) return; // every First is the same
        Sizes.fill(0);
        const bool Two = Index < 15;
        const unsigned Second = Two ? Index + 1 : Index;
        if (Two) Next.fill(0);
        const TAddress6 Head = Begin->First;
        std::uint64_t DiffHigh = 0, DiffLow = 0;
        for (const TRange6* P = Begin; P != End; ++P) {
            ++Sizes[DigitOf(*P, Index)];
            if (Two) ++Next[DigitOf(*P, Second)];
            DiffHigh |= P->First.High ^ Head.High;
            DiffLow |= P->First.Low ^ Head.Low;
        }
        if (Sizes[DigitOf(*Begin, Index)] != Count) break;
        if (Two && Next[DigitOf(*Begin, Second)] != Count) {
            Index = Second;
            Sizes = Next;
            break;
        }
        // Neither byte splits: go straight to the first byte where some entry differs.
        Index = FirstDifferingByte({DiffHigh, DiffLow});
    }
    PermuteIntoBuckets(Begin, Sizes,
                       [Index](const TRange6& Entry) noexcept { return DigitOf(Entry, Index); });
    if (Index == 15) return;
    TRange6* Bucket = Begin;
    for (std::size_t B = 0; B < Buckets; ++B) {
        TRange6* const BucketEnd = Bucket + Sizes[B];
        if (Sizes[B] >= ComparisonThreshold6)
            RadixSortByFirst6(Bucket, BucketEnd, Index + 1, Scratch);
        else if (Sizes[B] > 1)
            InsertionSortByFirst(Bucket, BucketEnd);
        Bucket = BucketEnd;
    }
}

// The first split of a large IPv6 list is on 12 bits, from the highest bit where entries
// differ: 4096 buckets, whose heads still fit in cache as entries are moved into them, where a
// byte may give as few as 16 (a list under 4096 /32 prefixes splits on 4 bits of its second
// byte), so that a level of splitting the whole list is saved. On 1M mixed IPv6 entries
// (bench/engine_bench, Optimize6): 41 ms with a byte, 39 ms with this.
constexpr unsigned WideDigitBits = 12;
constexpr std::size_t WideBuckets = std::size_t{1} << WideDigitBits;

// The 64 bits of A from bit Shift up (0 the least significant of Low), Shift 0 to 127.
inline std::uint64_t BitsFrom(const TAddress6& A, unsigned Shift) noexcept {
    if (Shift >= 64) return A.High >> (Shift - 64);
    if (Shift == 0) return A.Low;
    return A.High << (64 - Shift) | A.Low >> Shift;
}

// Merges the entries [Begin, End), sorted by First and all starting after the blocks
// [Blocks, Out) do, onto those blocks: an entry joins the last block when it starts no later
// than one past its end, else it starts a block of its own. Out may be Begin or before it, as
// a block is written only where an entry has been read. Returns the blocks' new end.
TRange6* MergeOnto(TRange6* Blocks, TRange6* Out, const TRange6* Begin,
                   const TRange6* End) noexcept {
    for (const TRange6* P = Begin; P != End; ++P) {
        if (Out != Blocks &&
            (Out[-1].Last == MaxAddress6 || P->First <= NextAddress(Out[-1].Last))) {
            if (P->Last > Out[-1].Last) Out[-1].Last = P->Last;
        } else {
            *Out++ = *P;
        }
    }
    return Out;
}

// Sorts [Begin, End) (at least WideBuckets entries) by First and merges it into its blocks,
// returning their end: split once on a wide digit, then each bucket, sorted, is merged onto the
// blocks before it while it is still in cache, as two tasks of about half the entries when
// RunBoth is given; the second task's blocks are merged onto the first's at the end. On 1M
// mixed IPv6 entries the merge as a pass of its own over the sorted list took 3.8 ms of one
// thread; this way Optimize6 takes 22.4 ms against 23-25, Optimize6TwoThreads 16.5 against 18-21.
TRange6* WideSortAndMerge6(TRange6* Begin, TRange6* End, const TRunBoth& RunBoth) {
    const TAddress6 Head = Begin->First;
    TRange6* const Middle = Begin + (End - Begin) / 2;
    // Runs Pass(From, To, Part) over the list, in two parts at once when RunBoth is given: the
    // passes that find the digit and count the buckets, which the split waits for.
    // zantel-cli optimizar on 1M mixed IPv6 lines: 67.1 to 64.2 ms (medians of 31).
    const auto InTwo = [&](auto&& Pass) {
        if (!RunBoth) return Pass(Begin, End, 0);
        RunBoth([&] { Pass(Begin, Middle, 0); }, [&] { Pass(Middle, End, 1); });
    };
    TDifferences Parts[2];
    InTwo([&](const TRange6* From, const TRange6* To, int Part) {
        Parts[Part] = DifferencesFrom(Head, From, To);
    });
    const std::uint64_t DiffHigh = Parts[0].High | Parts[1].High;
    const std::uint64_t DiffLow = Parts[0].Low | Parts[1].Low;
    if ((DiffHigh | DiffLow) == 0) return MergeOnto(Begin, Begin, Begin, End); // all start alike
    const unsigned Top = DiffHigh != 0 ? 127 - static_cast<unsigned>(std::countl_zero(DiffHigh))
                                       : 63 - static_cast<unsigned>(std::countl_zero(DiffLow));
    // The digit is bits Shift to Top; all entries agree on the bits above it.
    const unsigned Shift = Top >= WideDigitBits - 1 ? Top - (WideDigitBits - 1) : 0;
    const auto Digit = [Shift](const TRange6& Entry) noexcept {
        return static_cast<std::size_t>(BitsFrom(Entry.First, Shift) & (WideBuckets - 1));
    };
    std::array<std::size_t, WideBuckets> Sizes{}, Other{};
    InTwo([&](const TRange6* From, const TRange6* To, int Part) {
        std::array<std::size_t, WideBuckets>& Counts = Part == 0 ? Sizes : Other;
        for (const TRange6* P = From; P != To; ++P)
            ++Counts[Digit(*P)];
    });
    for (std::size_t B = 0; B < WideBuckets; ++B)
        Sizes[B] += Other[B];
    if (RunBoth)
        PermuteIntoBucketsInTwo(Begin, Sizes, Digit, RunBoth);
    else
        PermuteIntoBuckets(Begin, Sizes, Digit);
    // Each bucket goes on from the byte that holds the bit below the digit: its bytes before
    // that one lie wholly above the digit, where the bucket's entries agree. With no bit below
    // the digit, all entries of a bucket start alike (16: no byte left).
    const unsigned Index = Shift == 0 ? 16 : (127 - (Shift - 1)) / 8;
    TRange6* Ends[2] = {Begin, Begin};
    const auto SortBuckets = [&Sizes, &Ends, Index](TRange6* Bucket, std::size_t From,
                                                    std::size_t To) {
        const std::unique_ptr<TRange6[]> Scratch(new TRange6[ScratchEntries6]);
        TRange6* const Blocks = Bucket;
        TRange6* Out = Bucket;
        for (std::size_t B = From; B < To; ++B) {
            TRange6* const BucketEnd = Bucket + Sizes[B];
            if (Sizes[B] >= ComparisonThreshold6)
                RadixSortByFirst6(Bucket, BucketEnd, Index, Scratch.get());
            else if (Sizes[B] > 1)
                InsertionSortByFirst(Bucket, BucketEnd);
            Out = MergeOnto(Blocks, Out, Bucket, BucketEnd);
            Bucket = BucketEnd;
        }
        Ends[From == 0 ? 0 : 1] = Out;
    };
    const std::size_t Before = SortBucketsInTwo(Begin, Sizes, RunBoth, SortBuckets);
    if (Before == 0) return Ends[0];
    return MergeOnto(Begin, Ends[0], Begin + Before, Ends[1]);
}

void SortByFirst(TRangeList6& List) {
    if (List.size() < ComparisonThreshold6) {
        InsertionSortByFirst(List.data(), List.data() + List.size());
    } else {
        const std::unique_ptr<TRange6[]> Scratch(new TRange6[ScratchEntries6]);
        RadixSortByFirst6(List.data(), List.data() + List.size(), 0, Scratch.get());
    }
}

// A large IPv4 list is split once on the highest byte where its entries differ, and its
// buckets, independent of each other, are sorted as two tasks of about half the entries each,
// each with a scratch area of its own. On 1M mixed entries (bench/engine_bench,
// OptimizeTwoThreads) the wall time falls from 8.2 to 7.3 ms; the first split, on one thread,
// is most of what is left.
void SortByFirst(TRangeList& List, const TRunBoth& RunBoth) {
    if (!RunBoth || List.size() <= ScratchEntries) return SortByFirst(List);
    TRange* const Begin = List.data();
    TRange* const End = Begin + List.size();
    TAddress Differ = 0;
    for (const TRange* P = Begin; P != End; ++P)
        Differ |= P->First ^ Begin->First;
    if (Differ == 0) return; // every First is the same
    // The byte that holds the highest bit where entries differ; all agree on the bytes above.
    const unsigned Shift = (31 - static_cast<unsigned>(std::countl_zero(Differ))) / 8 * 8;
    const std::array<std::size_t, Buckets> Sizes = SplitOnByte(Begin, End, Shift);
    if (Shift == 0) return;
    SortBucketsInTwo(Begin, Sizes, RunBoth,
                     [&Sizes, Shift](TRange* Bucket, std::size_t From, std::size_t To) {
                         const std::unique_ptr<TRange[]> Scratch(new TRange[ScratchEntries]);
                         for (std::size_t B = From; B < To; ++B) {
                             RadixSortByFirst(Bucket, Bucket + Sizes[B], Shift - 8, Scratch.get());
                             Bucket += Sizes[B];
                         }
                     });
}

// True when the block [First, Last] of a descending list reaches Above, the block before it:
// Above starts within it or one past it (never below it, whatever order the list is in).
inline bool ReachesBlockAbove(const TRange& Above, TAddress First, TAddress Last) noexcept {
    return Above.First >= First && std::uint64_t{Last} + 1 >= Above.First;
}

// Merges an ascending IPv4 list in place, as far as it is ascending: the part already
// ascending, disjoint and non-adjacent at its start (an ordered list the reader merged as it
// came) is only read, as writing it back unchanged costs as much again (zantel-cli optimizar on
// 10M sorted lines: 242 to 223 ms). Returns the end of the blocks and sets Stop as MergeSorted
// does, Stop being End when the whole list was ascending.
TRange* MergeAscendingList(TRange* Begin, TRange* End, TRange*& Stop) noexcept {
    TRange* P = Begin + 1;
    while (P < End && std::uint64_t{P->First} > std::uint64_t{P[-1].Last} + 1)
        ++P;
    if (P >= End) {
        Stop = End;
        return End;
    }
    return MergeSorted(P - 1, End, Stop);
}

// Turns List round, on two tasks when it is large: the pairs swapped lie in two independent
// parts.
template <class TEntry> void Reverse(std::vector<TEntry>& List, const TRunBoth& RunBoth) {
    const std::size_t Pairs = List.size() / 2;
    TEntry* const Data = List.data();
    const auto Swap = [Data, Last = List.size() - 1](std::size_t From, std::size_t To) noexcept {
        for (std::size_t I = From; I < To; ++I)
            std::swap(Data[I], Data[Last - I]);
    };
    if (!RunBoth || List.size() <= ScratchEntries) return Swap(0, Pairs);
    RunBoth([&] { Swap(0, Pairs / 2); }, [&] { Swap(Pairs / 2, Pairs); });
}

template <class TAddr>
void Optimize(std::vector<TBasicRange<TAddr>>& List, const TRunBoth& RunBoth = {}) {
    if (List.size() < 2) return;
    if constexpr (std::is_same_v<TAddr, TAddress>) {
        // An ascending IPv4 list is merged in the pass that finds it ascending, where checking
        // the order and merging took two: the engine benchmark's Merge, 2.0 to 1.5 ms.
        TRange* const End = List.data() + List.size();
        TRange* Stop;
        TRange* const Merged = MergeAscendingList(List.data(), End, Stop);
        if (Stop == End) {
            List.resize(static_cast<std::size_t>(Merged - List.data()));
            return;
        }
        // Not ascending: the slots the run at its start freed take copies of the run's last
        // block, which change nothing covered, and the list is sorted whole.
        std::fill(Merged, Stop, Merged[-1]);
    }
    // A list in descending order (one written from the top down) is turned round in one pass:
    // 1M reverse-sorted mixed entries in 1.5 ms where the radix sort takes 9.
    if (!IsSortedByFirst(List)) {
        if (IsSortedByFirstDescending(List)) {
            Reverse(List, RunBoth);
        } else if constexpr (std::is_same_v<TAddr, TAddress6>) {
            if (List.size() >= WideBuckets * 4) {
                List.resize(static_cast<std::size_t>(
                    WideSortAndMerge6(List.data(), List.data() + List.size(), RunBoth) -
                    List.data()));
                return;
            }
            SortByFirst(List);
        } else {
            SortByFirst(List, RunBoth);
        }
    }

    if constexpr (std::is_same_v<TAddr, TAddress>) {
        // IPv4 merges without a branch per entry: the engine benchmark's Merge (a sorted list,
        // every block of the mixed list split in two) went from 5.2 to 2.0 ms. A list that was
        // turned round may be merged already, as the reader merges a descending list too.
        TRange* Stop;
        List.resize(static_cast<std::size_t>(
            MergeAscendingList(List.data(), List.data() + List.size(), Stop) - List.data()));
    } else {
        TRange6* const Begin = List.data();
        List.resize(
            static_cast<std::size_t>(MergeOnto(Begin, Begin, Begin, Begin + List.size()) - Begin));
    }
}

template <class TAddr> bool IsOptimizedList(const std::vector<TBasicRange<TAddr>>& List) noexcept {
    constexpr TAddr Max = TAddressSpace<TAddr>::Max;
    for (std::size_t I = 0; I < List.size(); ++I) {
        if (List[I].First > List[I].Last) return false;
        // The next block must start at least two past this one's end.
        if (I > 0 && (List[I - 1].Last == Max || List[I].First <= NextAddress(List[I - 1].Last)))
            return false;
    }
    return true;
}

} // namespace

void OptimizeRangeList(TRangeList& List) {
    Optimize(List);
}

void OptimizeRangeList(TRangeList& List, const TRunBoth& RunBoth) {
    Optimize(List, RunBoth);
}

void OptimizeRangeList(TRangeList6& List) {
    Optimize(List);
}

void OptimizeRangeList(TRangeList6& List, const TRunBoth& RunBoth) {
    Optimize(List, RunBoth);
}

bool IsOptimized(const TRangeList& List) noexcept {
    return IsOptimizedList(List);
}

bool IsOptimized(const TRangeList6& List) noexcept {
    return IsOptimizedList(List);
}

namespace {

// Where the blocks of [Floor, Last) are in descending order, disjoint and non-adjacent, merges
// Last with the blocks before it that it reaches (each starting within Last or one past it, as
// when Last has grown upward) and returns where the merged block now lies.
TRange* MergeDescendingTail(TRange* Floor, TRange* Last) noexcept {
    for (; Last != Floor && ReachesBlockAbove(Last[-1], Last->First, Last->Last); --Last)
        Last[-1] = {Last->First, std::max(Last[-1].Last, Last->Last)};
    return Last;
}

} // namespace

TRange* MergeOrderedRun(TRange* Begin, TRange* End, TRunOrder& Order) noexcept {
    return MergeOrderedRun(Begin, Begin, End, Order);
}

TRange* MergeOrderedRun(TRange* Floor, TRange* Begin, TRange* End, TRunOrder& Order) noexcept {
    Order = TRunOrder::None;
    if (Begin == End) return End;
    bool Up = true, Down = true;
    for (const TRange* P = Begin + 1; P != End && (Up | Down); ++P) {
        Up &= P->First >= P[-1].First;
        Down &= P->First <= P[-1].First;
    }
    // Entries that all start alike are merged as a descending run, which joins them to the
    // blocks before the run they reach (a descending list's, never an ascending list's), and
    // are ascending as well.
    if (Up && !Down) {
        Order = TRunOrder::Ascending;
        TRange* Stop;
        return MergeSorted(Begin, End, Stop);
    }
    if (!Down) return End;
    // Descending by First, each block is formed from the top down: an entry joins it when it
    // ends no earlier than one before the block's start, and the block then starts where the
    // entry starts; that choice is made without a branch, as MergeSorted makes it. An entry that
    // starts lower and ends higher may reach the blocks formed before, down to Floor: they join
    // it (a rare branch, taken for nested entries only), so the blocks stay disjoint and
    // non-adjacent. A block before Begin joins only where it starts within the block and its
    // one past, whatever order the blocks there are in.
    TRange* Out = Begin;
    TAddress BlockFirst = Begin->First, BlockLast = Begin->Last;
    for (const TRange* P = Begin + 1; P != End; ++P) {
        const bool Starts = std::uint64_t{P->Last} + 1 < BlockFirst;
        *Out = {BlockFirst, BlockLast};
        Out += Starts;
        BlockFirst = P->First;
        BlockLast = Starts ? P->Last : std::max(BlockLast, P->Last);
        if (Out != Floor && ReachesBlockAbove(Out[-1], BlockFirst, BlockLast)) {
            *Out = {BlockFirst, BlockLast};
            Out = MergeDescendingTail(Floor, Out);
            BlockLast = Out->Last;
        }
    }
    *Out = {BlockFirst, BlockLast};
    Order = Up ? TRunOrder::Ascending : TRunOrder::Descending;
    return Out + 1;
}

} // namespace zantel

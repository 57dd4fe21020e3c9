// SPDX-License-Identifier: MIT
#include "range_list_cover.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace zantel {

namespace {

// Asks for the memory at Address ahead of its use; a hint only.
inline void Prefetch(const void* Address) noexcept {
#if defined(__GNUC__)
    __builtin_prefetch(Address);
#else
    (void)Address;
#endif
}

// How far ahead of the sweep the entry read through its index is asked for.
constexpr std::size_t Ahead = 16;

// The entries in the sweep's order, by First, the earlier entry first among equal starts.
template <class TAddr> class TSortedEntries;

// IPv4: one key per entry, its First and its index, so the order takes 8 bytes an entry (and
// 8 more while it is sorted); the sweep reads each entry's Last through the index, asked for
// Ahead entries early. On 1M lines this took the explain report from 63 to 55 MB and the cover
// from about 180 ms (std::sort of indices, read through them) to 45 ms. The keys are held as
// ranges (Last holding the index), so that the union is then written over them (AddRun), in
// pages already taken: on 1M mixed lines the explain report's peak went from 42 to 37 MB, and
// the cover took 1.5 ms less.
template <> class TSortedEntries<TAddress> {
public:
    // Scratch: room for an entry's 64-bit key per entry, free again once this is made.
    TSortedEntries(const std::vector<TRange>& AEntries, std::uint64_t* Scratch)
        : Entries(AEntries), Count(AEntries.size()), Keys(Count) {
        // Three stable counting passes over First's 11-bit digits, lowest first; the keys come
        // in index order, so equal starts keep it. The digits' counts are taken as the keys are
        // made. On 1M mixed lines the sort took 8 ms where two passes of 16 bits, with
        // 65536 places to write to in turn, took 15. The keys are made in Scratch, as First
        // above the index, so that the third pass leaves them in Keys.
        std::vector<std::size_t> Offsets(Digits * DigitValues);
        bool Sorted = true;
        for (std::size_t I = 0; I < Count; ++I) {
            const std::uint64_t Key = std::uint64_t{Entries[I].First} << 32 | I;
            Scratch[I] = Key;
            Sorted = Sorted && (I == 0 || Scratch[I - 1] < Key);
            for (unsigned Digit = 0; Digit < Digits; ++Digit)
                ++Offsets[Digit * DigitValues + DigitOf(Key, Digit)];
        }
        if (Sorted) {
            for (std::size_t I = 0; I < Count; ++I)
                Keys[I] = KeyRange(Scratch[I]);
            return;
        }
        for (unsigned Digit = 0; Digit < Digits; ++Digit) {
            std::size_t* const Places = Offsets.data() + Digit * DigitValues;
            std::size_t Offset = 0;
            for (std::size_t Value = 0; Value < DigitValues; ++Value)
                Offset += std::exchange(Places[Value], Offset);
            if (Digit % 2 == 0) {
                for (std::size_t I = 0; I < Count; ++I)
                    Keys[Places[DigitOf(Scratch[I], Digit)]++] = KeyRange(Scratch[I]);
            } else {
                for (std::size_t I = 0; I < Count; ++I) {
                    const std::uint64_t Key = std::uint64_t{Keys[I].First} << 32 | Keys[I].Last;
                    Scratch[Places[DigitOf(Key, Digit)]++] = Key;
                }
            }
        }
        static_assert(Digits % 2 == 1, "an odd number of passes ends in Keys");
    }

    std::size_t size() const noexcept { return Count; }
    std::uint32_t Index(std::size_t P) const noexcept { return Keys[P].Last; }
    TAddress First(std::size_t P) const noexcept { return Keys[P].First; }
    TAddress Last(std::size_t P) const noexcept {
        if (P + Ahead < Count) Prefetch(&Entries[Index(P + Ahead)]);
        return Entries[Index(P)].Last;
    }
    // Asks for Base[Index(P + Ahead)].
    template <class T> void PrefetchAhead(const T* Base, std::size_t P) const noexcept {
        if (P + Ahead < Count) Prefetch(Base + Index(P + Ahead));
    }

    // Adds the union's next range, over the key at the run's number: no later than the first
    // key of the run, as every run before it took at least one, so only keys the sweep is done
    // with are written over.
    void AddRun(const TRange& Run) noexcept { Keys[Runs++] = Run; }
    std::vector<TRange> TakeUnion() {
        Keys.resize(Runs);
        return std::move(Keys);
    }

private:
    static constexpr unsigned Digits = 3, DigitBits = 11;
    static constexpr std::size_t DigitValues = std::size_t{1} << DigitBits;
    static std::size_t DigitOf(std::uint64_t Key, unsigned Digit) noexcept {
        return static_cast<std::size_t>(Key >> (32 + Digit * DigitBits)) & (DigitValues - 1);
    }
    static TRange KeyRange(std::uint64_t Key) noexcept {
        return {static_cast<TAddress>(Key >> 32), static_cast<TAddress>(Key)};
    }

    const std::vector<TRange>& Entries;
    std::size_t Count;
    std::vector<TRange> Keys;
    std::size_t Runs = 0;
};

// IPv6: entries copied with their indices and sorted by comparison.
template <> class TSortedEntries<TAddress6> {
public:
    TSortedEntries(const std::vector<TRange6>& Entries, std::uint64_t*) : Sorted(Entries.size()) {
        Union.reserve(Entries.size());
        for (std::size_t I = 0; I < Sorted.size(); ++I)
            Sorted[I] = {Entries[I], static_cast<std::uint32_t>(I)};
        const auto Before = [](const TEntry& A, const TEntry& B) {
            return A.Range.First < B.Range.First ||
                   (A.Range.First == B.Range.First && A.Index < B.Index);
        };
        if (!std::is_sorted(Sorted.begin(), Sorted.end(), Before))
            std::sort(Sorted.begin(), Sorted.end(), Before);
    }

    std::size_t size() const noexcept { return Sorted.size(); }
    std::uint32_t Index(std::size_t P) const noexcept { return Sorted[P].Index; }
    template <class T> void PrefetchAhead(const T* Base, std::size_t P) const noexcept {
        if (P + Ahead < Sorted.size()) Prefetch(Base + Index(P + Ahead));
    }
    TAddress6 First(std::size_t P) const noexcept { return Sorted[P].Range.First; }
    TAddress6 Last(std::size_t P) const noexcept { return Sorted[P].Range.Last; }

    void AddRun(const TRange6& Run) { Union.push_back(Run); }
    std::vector<TRange6> TakeUnion() { return std::move(Union); }

private:
    struct TEntry {
        TRange6 Range;
        std::uint32_t Index;
    };
    std::vector<TEntry> Sorted;
    // Room for the most ranges there can be, so that the union is not copied as it grows:
    // address space only, as pages are taken when written.
    std::vector<TRange6> Union;
};

} // namespace

template <class TAddr>
TRangeCover<TAddr> FindRangeCover(const std::vector<TBasicRange<TAddr>>& Entries) {
    using TCover = TRangeCover<TAddr>;
    const std::size_t Count = Entries.size();
    if (Count >= TCover::Several) throw std::length_error("FindRangeCover: too many entries");
    TCover Cover;
    // The findings take no memory of their own while the entries are sorted: the IPv4 sort
    // works in them, so 8 MB fewer pages are taken and cleared on 1M lines (about 2 ms less).
    // Every entry's is written first in the sweep, so they need no clearing either.
    Cover.Findings.reset(new std::uint64_t[Count]);
    Cover.Count = Count;
    std::uint64_t* const Findings = Cover.Findings.get();
    TSortedEntries<TAddr> Sorted(Entries, Findings);
    constexpr std::uint64_t KeeperMask = 0xFFFFFFFF;

    // A redundant entry's keeper: in the sweep's order both ends of the kept entries grow
    // strictly, and no address lies in more than two kept entries (the choice after next
    // starts past the end of this one). So only the last two kept entries that start no later
    // than the entry can hold it wholly: for an entry met in a step of the sweep, the entry kept
    // before the step (the one before that ends before the step's entries start), and the one
    // the step keeps when it starts no later than the entry (it reaches furthest of them all).
    // Each step's entries are judged as soon as it has chosen, while they are in the cache: on
    // 1M mixed lines the cover took 30 ms where a second pass over the sorted entries took 35.
    constexpr auto NoHolder = static_cast<std::uint32_t>(TCover::Several);
    std::uint32_t LastKept = NoHolder; // before the step
    const auto JudgeStep = [&](std::size_t From, std::size_t To, std::uint32_t Kept,
                               const TAddr& KeptFirst) {
        const TAddr LastKeptLast = LastKept != NoHolder ? Entries[LastKept].Last : TAddr{};
        for (std::size_t Q = From; Q < To; ++Q) {
            const std::uint32_t Index = Sorted.Index(Q);
            if (Index == Kept) continue;
            std::uint64_t Keeper = NoHolder;
            if (LastKept != NoHolder && LastKeptLast >= Sorted.Last(Q)) Keeper = LastKept;
            if (Kept != NoHolder && KeptFirst <= Sorted.First(Q))
                Keeper = std::min<std::uint64_t>(Keeper, Kept);
            Findings[Index] = (Findings[Index] & ~KeeperMask) | Keeper;
        }
    };

    std::uint32_t Runs = 0;
    std::size_t P = 0;
    while (P < Count) {
        const std::uint32_t Run = Runs;
        const TAddr RunFirst = Sorted.First(P);
        TAddr Next = RunFirst; // the first address of the run not yet covered
        bool AtTop = false;    // covered up to the last address of the space
        for (;;) {
            // Every entry starting no later than Next lies in this run; the one of them that
            // reaches furthest is the greedy choice, the earliest on a tie. Entries met in
            // earlier steps end before Next and cannot be it.
            const std::size_t StepStart = P;
            bool Found = false;
            std::uint32_t Best = 0;
            TAddr BestFirst{}, BestLast{};
            for (; P < Count && (AtTop || Sorted.First(P) <= Next); ++P) {
                const std::uint32_t Index = Sorted.Index(P);
                // The finding written through the index is asked for early too: on 1M mixed
                // lines the cover took 2 ms less.
                Sorted.PrefetchAhead(Findings, P);
                const TAddr Last = Sorted.Last(P);
                Findings[Index] = std::uint64_t{Run} << 32 | TCover::Several;
                if (!Found || Last > BestLast || (Last == BestLast && Index < Best)) {
                    Found = true;
                    Best = Index;
                    BestFirst = Sorted.First(P);
                    BestLast = Last;
                }
            }
            if (!AtTop && Found && BestLast >= Next) {
                Findings[Best] = (Findings[Best] & ~KeeperMask) | Best;
                if (P - StepStart > 1) JudgeStep(StepStart, P, Best, BestFirst);
                LastKept = Best;
                if (BestLast == TAddressSpace<TAddr>::Max)
                    AtTop = true;
                else
                    Next = NextAddress(BestLast);
                continue;
            }
            // The step that ends the run keeps nothing: what it met ends before Next.
            JudgeStep(StepStart, P, NoHolder, TAddr{});
            // Next > RunFirst here: the run's first choice covers RunFirst.
            Sorted.AddRun({RunFirst, AtTop ? TAddressSpace<TAddr>::Max : PreviousAddress(Next)});
            ++Runs;
            break;
        }
    }
    Cover.Union = Sorted.TakeUnion();
    return Cover;
}

template TRangeCover<TAddress> FindRangeCover(const std::vector<TRange>&);
template TRangeCover<TAddress6> FindRangeCover(const std::vector<TRange6>&);

} // namespace zantel

#include "range_list_cover.h"

#include <algorithm>
#include <numeric>

namespace zantel {

namespace {

constexpr std::size_t None = std::numeric_limits<std::size_t>::max();

// The entries' indices ordered by First, the earlier entry first among equal starts.
template <class TAddr>
std::vector<std::size_t> OrderByFirst(const std::vector<TBasicRange<TAddr>>& Entries) {
    std::vector<std::size_t> Order(Entries.size());
    std::iota(Order.begin(), Order.end(), std::size_t{0});
    std::sort(Order.begin(), Order.end(), [&](std::size_t A, std::size_t B) {
        return Entries[A].First < Entries[B].First ||
               (Entries[A].First == Entries[B].First && A < B);
    });
    return Order;
}

// The earliest kept entry that holds Entry wholly, or Several. Kept is in the sweep's order,
// where both ends grow strictly; no address lies in more than two kept entries (the greedy
// choice after next starts past the end of this one), so only the last kept entry starting
// no later than Entry, and the one before it, can hold it.
template <class TAddr>
std::size_t FindKeeper(const std::vector<TBasicRange<TAddr>>& Entries,
                       const std::vector<std::size_t>& Kept, const TBasicRange<TAddr>& Entry) {
    const auto After = std::upper_bound(
        Kept.begin(), Kept.end(), Entry.First,
        [&](const TAddr& First, std::size_t K) { return First < Entries[K].First; });
    std::size_t Keeper = TCoverFinding::Several;
    for (auto K = After; K != Kept.begin() && After - K < 2;) {
        --K;
        if (Entries[*K].Last >= Entry.Last) Keeper = std::min(Keeper, *K);
    }
    return Keeper;
}

} // namespace

template <class TAddr>
TRangeCover<TAddr> FindRangeCover(const std::vector<TBasicRange<TAddr>>& Entries) {
    TRangeCover<TAddr> Cover;
    const std::size_t Count = Entries.size();
    Cover.Findings.assign(Count, {TCoverFinding::Several, 0});
    std::vector<std::size_t> Kept;
    {
        const std::vector<std::size_t> Order = OrderByFirst(Entries);
        std::size_t I = 0;
        while (I < Count) {
            const std::size_t Run = Cover.Union.size();
            const TAddr RunFirst = Entries[Order[I]].First;
            TAddr Next = RunFirst; // the first address of the run not yet covered
            bool AtTop = false;    // covered up to the last address of the space
            for (;;) {
                // Every entry starting no later than Next lies in this run; the one of them
                // that reaches furthest is the greedy choice, the earliest on a tie. Entries
                // met in earlier steps end before Next and cannot be it.
                std::size_t Best = None;
                for (; I < Count && (AtTop || Entries[Order[I]].First <= Next); ++I) {
                    const std::size_t E = Order[I];
                    Cover.Findings[E].Run = Run;
                    if (Best == None || Entries[E].Last > Entries[Best].Last ||
                        (Entries[E].Last == Entries[Best].Last && E < Best))
                        Best = E;
                }
                if (!AtTop && Best != None && Entries[Best].Last >= Next) {
                    Kept.push_back(Best);
                    Cover.Findings[Best].Keeper = Best;
                    if (Entries[Best].Last == TAddressSpace<TAddr>::Max)
                        AtTop = true;
                    else
                        Next = NextAddress(Entries[Best].Last);
                    continue;
                }
                // Next > RunFirst here: the run's first choice covers RunFirst.
                Cover.Union.push_back(
                    {RunFirst, AtTop ? TAddressSpace<TAddr>::Max : PreviousAddress(Next)});
                break;
            }
        }
    }
    for (std::size_t E = 0; E < Count; ++E)
        if (!Cover.Findings[E].Kept(E))
            Cover.Findings[E].Keeper = FindKeeper(Entries, Kept, Entries[E]);
    return Cover;
}

template TRangeCover<TAddress> FindRangeCover(const std::vector<TBasicRange<TAddress>>&);
template TRangeCover<TAddress6> FindRangeCover(const std::vector<TBasicRange<TAddress6>>&);

} // namespace zantel

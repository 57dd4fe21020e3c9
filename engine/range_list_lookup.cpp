// SPDX-License-Identifier: MIT
#include "range_list_lookup.h"

#include <algorithm>
#include <cstddef>

namespace zantel {

namespace {

// The top 16 bits of an address: the bucket of the index's first level.
constexpr std::uint32_t TopBits(TAddress Address) noexcept {
    return Address >> 16;
}
constexpr std::uint32_t TopBits(const TAddress6& Address) noexcept {
    return static_cast<std::uint32_t>(Address.High >> 48);
}

constexpr std::size_t Buckets = std::size_t{1} << 16;

} // namespace

template <class TAddr> TRangeIndex<TAddr> MakeRangeIndex(std::span<const TBasicRange<TAddr>> List) {
    TRangeIndex<TAddr> Index;
    Index.Ranges.assign(List.begin(), List.end());
    Index.Starts.resize(Buckets + 1);
    std::size_t Range = 0;
    for (std::size_t Bucket = 0; Bucket < Buckets; ++Bucket) {
        while (Range < List.size() && TopBits(List[Range].Last) < Bucket)
            ++Range;
        Index.Starts[Bucket] = static_cast<std::uint32_t>(Range);
    }
    Index.Starts[Buckets] = static_cast<std::uint32_t>(List.size());
    return Index;
}

namespace {

// Asks for the cache line at P ahead of its use, where the compiler can.
inline void Prefetch(const void* P) noexcept {
#if defined(__GNUC__)
    __builtin_prefetch(P);
#else
    (void)P;
#endif
}

// The ranges a lookup of Address searches: Length of them from From.
template <class TAddr>
inline void BucketOf(const TRangeIndex<TAddr>& Index, const TAddr& Address, std::size_t& From,
                     std::size_t& Length) noexcept {
    const std::uint32_t Bucket = TopBits(Address);
    // The range that may hold Address is the first whose Last reaches it: among those of the
    // bucket, or the first past them (which may start within the bucket).
    const std::size_t Count = Index.Ranges.size();
    From = Index.Starts[Bucket];
    Length = Index.Starts[Bucket + 1] - From + 1;
    if (From + Length > Count) Length = Count - From;
}

// Whether the Length ranges from From hold Address: a lower bound by halving, each step a
// choice of base rather than a branch.
template <class TAddr>
inline bool SearchBucket(const TRangeIndex<TAddr>& Index, const TAddr& Address, std::size_t From,
                         std::size_t Length) noexcept {
    if (Length == 0) return false;
    const TBasicRange<TAddr>* Base = Index.Ranges.data() + From;
    while (Length > 1) {
        const std::size_t Half = Length / 2;
        Base = Base[Half - 1].Last < Address ? Base + Half : Base;
        Length -= Half;
    }
    return Base->First <= Address && !(Base->Last < Address);
}

} // namespace

template <class TAddr> bool IndexHolds(const TRangeIndex<TAddr>& Index, TAddr Address) noexcept {
    std::size_t From, Length;
    BucketOf(Index, Address, From, Length);
    return SearchBucket(Index, Address, From, Length);
}

template <class TAddr>
void IndexHoldsEach(const TRangeIndex<TAddr>& Index, std::span<const TAddr> Addresses,
                    bool* Held) noexcept {
    // Groups of 32: about as many loads as a core keeps waiting at once.
    constexpr std::size_t Group = 32;
    std::size_t From[Group], Length[Group];
    for (std::size_t Start = 0; Start < Addresses.size(); Start += Group) {
        const std::size_t Count = std::min(Group, Addresses.size() - Start);
        const TAddr* const Batch = Addresses.data() + Start;
        for (std::size_t I = 0; I < Count; ++I)
            Prefetch(Index.Starts.data() + TopBits(Batch[I]));
        for (std::size_t I = 0; I < Count; ++I) {
            BucketOf(Index, Batch[I], From[I], Length[I]);
            Prefetch(Index.Ranges.data() + From[I] + Length[I] / 2);
        }
        for (std::size_t I = 0; I < Count; ++I)
            Held[Start + I] = SearchBucket(Index, Batch[I], From[I], Length[I]);
    }
}

template TRangeIndex<TAddress> MakeRangeIndex(std::span<const TRange>);
template TRangeIndex<TAddress6> MakeRangeIndex(std::span<const TRange6>);
template bool IndexHolds(const TRangeIndex<TAddress>&, TAddress) noexcept;
template bool IndexHolds(const TRangeIndex<TAddress6>&, TAddress6) noexcept;
template void IndexHoldsEach(const TRangeIndex<TAddress>&, std::span<const TAddress>,
                             bool*) noexcept;
template void IndexHoldsEach(const TRangeIndex<TAddress6>&, std::span<const TAddress6>,
                             bool*) noexcept;

} // namespace zantel

// SPDX-License-Identifier: MIT
#include "range_list_lookup.h"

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

template <class TAddr> bool IndexHolds(const TRangeIndex<TAddr>& Index, TAddr Address) noexcept {
    const std::uint32_t Bucket = TopBits(Address);
    // The range that may hold Address is the first whose Last reaches it: among those of the
    // bucket, or the first past them (which may start within the bucket).
    const std::size_t Count = Index.Ranges.size();
    const std::size_t From = Index.Starts[Bucket];
    std::size_t Length = Index.Starts[Bucket + 1] - From + 1;
    if (From + Length > Count) Length = Count - From;
    if (Length == 0) return false;
    // A lower bound by halving, each step a choice of base rather than a branch.
    const TBasicRange<TAddr>* Base = Index.Ranges.data() + From;
    while (Length > 1) {
        const std::size_t Half = Length / 2;
        Base = Base[Half - 1].Last < Address ? Base + Half : Base;
        Length -= Half;
    }
    return Base->First <= Address && !(Base->Last < Address);
}

template TRangeIndex<TAddress> MakeRangeIndex(std::span<const TRange>);
template TRangeIndex<TAddress6> MakeRangeIndex(std::span<const TRange6>);
template bool IndexHolds(const TRangeIndex<TAddress>&, TAddress) noexcept;
template bool IndexHolds(const TRangeIndex<TAddress6>&, TAddress6) noexcept;

} // namespace zantel

// Range entries and range lists: the records every stage of the engine reads and rewrites.
#pragma once

#include <cstdint>
#include <vector>

namespace zantel {

// An IPv4 address: a.b.c.d is a*2^24 + b*2^16 + c*2^8 + d; comparisons are unsigned.
using TAddress = std::uint32_t;

inline constexpr TAddress MinAddress = 0;          // 0.0.0.0
inline constexpr TAddress MaxAddress = 0xFFFFFFFF; // 255.255.255.255

// One range, both ends inclusive. Entries made by the reader always have First <= Last.
struct TRange {
    TAddress First;
    TAddress Last;

    friend bool operator==(const TRange&, const TRange&) = default;
};

// An ordered list of ranges; each stage rewrites it in place.
using TRangeList = std::vector<TRange>;

} // namespace zantel

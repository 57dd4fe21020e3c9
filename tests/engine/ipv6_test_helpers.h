// SPDX-License-Identifier: MIT
// What the engine tests of IPv6 share: entries from text, and readable failure messages.
#pragma once

#include "address_text.h"
#include "range_types.h"

#include <ostream>

namespace zantel {

inline TRange6 R6(const char* First, const char* Last) {
    return {StrToAddr6(First), StrToAddr6(Last)};
}

// GoogleTest prints values through these, found by argument-dependent lookup.
inline void PrintTo(const TAddress6& Address, std::ostream* Out) {
    *Out << AddrToStr(Address);
}

inline void PrintTo(const TRange6& Range, std::ostream* Out) {
    *Out << AddrToStr(Range.First) << " - " << AddrToStr(Range.Last);
}

} // namespace zantel

// SPDX-License-Identifier: MIT
// A plain reading of the addresses in a line, for the tests and the fuzz target to hold the
// engine's scan against: grepcidr's walk written out position by position, each field read by
// the C library's inet_pton(3).
#pragma once

#include "range_types.h"

#include <arpa/inet.h>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zantel::testing_support {

struct TReferenceAddress {
    std::size_t Begin = 0;
    std::size_t End = 0;
    bool Is6 = false;
    TAddress Address4 = 0;
    TAddress6 Address6{};
};

inline bool IsAsciiDigit(unsigned char C) {
    return C >= '0' && C <= '9';
}
inline bool IsAsciiHex(unsigned char C) {
    return IsAsciiDigit(C) || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
}
inline bool IsAsciiAlnum(unsigned char C) {
    return IsAsciiDigit(C) || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

// inet_pton(3) over Text, false for a text longer than grepcidr hands it (15 and 45).
inline bool PtonAddress4(std::string_view Text, TAddress& Address) {
    unsigned char Bytes[4];
    if (Text.size() > 15 || inet_pton(AF_INET, std::string(Text).c_str(), Bytes) != 1) return false;
    Address =
        TAddress{Bytes[0]} << 24 | TAddress{Bytes[1]} << 16 | TAddress{Bytes[2]} << 8 | Bytes[3];
    return true;
}
inline bool PtonAddress6(std::string_view Text, TAddress6& Address) {
    unsigned char Bytes[16];
    if (Text.size() > 45 || inet_pton(AF_INET6, std::string(Text).c_str(), Bytes) != 1)
        return false;
    Address = {};
    for (int I = 0; I < 8; ++I) {
        Address.High = Address.High << 8 | Bytes[I];
        Address.Low = Address.Low << 8 | Bytes[I + 8];
    }
    return true;
}

// Every address of Line, in order, by grepcidr's walk: at each position not inside a field
// already read, the IPv4 hint first, then the IPv6 one, each field read whole by inet_pton.
inline std::vector<TReferenceAddress> ReferenceAddresses(std::string_view Line, bool Find4 = true,
                                                         bool Find6 = true) {
    const auto At = [&](std::size_t I) -> unsigned char {
        return I < Line.size() ? static_cast<unsigned char>(Line[I]) : 0;
    };
    std::vector<TReferenceAddress> Found;
    std::size_t P = 0;
    while (P < Line.size()) {
        const bool Hint4 = Find4 && IsAsciiDigit(At(P)) &&
                           (At(P + 1) == '.' || At(P + 2) == '.' || At(P + 3) == '.');
        bool Hint6 = false;
        if (!Hint4 && Find6) {
            if (At(P) == ':')
                Hint6 = At(P + 1) == ':' && IsAsciiHex(At(P + 2));
            else
                for (std::size_t Digits = 0; Digits < 4 && IsAsciiHex(At(P + Digits)); ++Digits)
                    if (At(P + Digits + 1) == ':') Hint6 = true;
        }
        if (!Hint4 && !Hint6) {
            ++P;
            continue;
        }
        std::size_t End = P;
        while (End < Line.size() &&
               (IsAsciiAlnum(At(End)) || At(End) == '.' || (Hint6 && At(End) == ':')))
            ++End;
        TReferenceAddress Address;
        Address.Begin = P;
        Address.End = End;
        Address.Is6 = Hint6;
        const std::string_view Field = Line.substr(P, End - P);
        if (Hint4 ? PtonAddress4(Field, Address.Address4) : PtonAddress6(Field, Address.Address6))
            Found.push_back(Address);
        P = End;
    }
    return Found;
}

} // namespace zantel::testing_support

// SPDX-License-Identifier: MIT
// The scan of a line read as a long line is read, a piece at a time, for the tests and the fuzz
// target to hold against the scan of the whole line.
#pragma once

#include "address_scan.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zantel::testing_support {

// The addresses FindAddress finds in Line fed Piece characters at a time: each piece held is
// looked at up to ScanLookAhead before its end, and the rest goes on with the next piece.
inline std::vector<TTextAddress> ScanInPieces(std::string_view Line, std::size_t Piece,
                                              TScanFamilies Families = {}) {
    std::vector<TTextAddress> Found;
    std::string Held;
    std::size_t Offset = 0; // of Held's start in the line
    TScanState State;
    for (std::size_t From = 0;; From += Piece) {
        const bool Last = From >= Line.size();
        if (!Last) Held += Line.substr(From, Piece);
        if (!Last && Held.size() <= ScanLookAhead) continue;
        const std::size_t Limit = Last ? Held.size() : Held.size() - ScanLookAhead;
        TTextAddress Address;
        while (FindAddress(Held, Held.size(), Limit, Last, Families, State, Address)) {
            Address.Begin += Offset;
            Address.End += Offset;
            Found.push_back(Address);
        }
        Held.erase(0, State.From);
        Offset += State.From;
        State.From = 0;
        if (Last) return Found;
    }
}

} // namespace zantel::testing_support

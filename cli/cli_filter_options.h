// SPDX-License-Identifier: MIT
// The options of filtrar: which lines of a text it writes, and how.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zantel::cli {

struct TFilterOptions {
    bool Invert = false;            // -v: the lines whose addresses are all outside the list
    bool WithoutAddress = false;    // -i: with -v, also the lines without an address
    bool AtStart = false;           // -x: only the address that starts the line (or field)
    bool CountOnly = false;         // -c: the number of lines selected instead of the lines
    bool OnlyAddresses = false;     // -O: each address selected, alone on its line
    std::vector<std::string> Items; // -e ITEM: the list given on the command line
    unsigned Field = 0;             // --campo N: only the N-th field (from 1); 0 the whole line
    char Delimiter = '\t';          // -d SEP: what separates the fields
    bool HaveDelimiter = false;
};

// Takes Arguments[Index] (and its value, moving Index past it) when it is an option of
// filtrar; false for any other argument. Throws ECliFailure (usage) for a bad value.
bool ParseFilterOption(const std::vector<std::string>& Arguments, std::size_t& Index,
                       TFilterOptions& Options);

// True when the options hold anything of filtrar's: they are refused by the other commands.
bool HasFilterOptions(const TFilterOptions& Options) noexcept;

} // namespace zantel::cli

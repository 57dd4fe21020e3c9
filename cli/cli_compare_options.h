// SPDX-License-Identifier: MIT
// The options of comparar: which pairs of inputs it reports, and the names it shows them by.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zantel::cli {

// The pairs comparar reports.
enum class TCompareMode {
    All,     // every pair, each input against each after it (the default)
    First,   // --primeiro: the first input against each of the others
    Against, // --contra: each input before the option against each input after it
};

struct TCompareOptions {
    TCompareMode Mode = TCompareMode::All;
    std::size_t Split = 0; // --contra: the number of inputs before it
    // --como NAME: the name each input is shown by, by its place among the inputs, "" for its
    // own name; no longer than the inputs.
    std::vector<std::string> Names;
};

// Takes Arguments[Index] (and its value, moving Index past it) when it is an option of
// comparar; Inputs is the number of inputs named before it. False for any other argument.
// Throws ECliFailure (usage) for --como with no input before it or given twice to one input,
// an empty name, or --contra given twice.
bool ParseCompareOption(const std::vector<std::string>& Arguments, std::size_t& Index,
                        std::size_t Inputs, TCompareOptions& Options);

} // namespace zantel::cli

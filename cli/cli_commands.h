// SPDX-License-Identifier: MIT
// The commands of zantel-cli over the engine: each reads its inputs, runs its operation and
// writes the result in the format asked for.
#pragma once

#include "cli_failure.h"
#include "cli_options.h"
#include "cli_output.h"
#include "range_list_optimiser.h"
#include "range_types.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zantel::cli {

// What reading one input found.
struct TInputSummary {
    std::uint64_t Lines = 0;        // every line, blank and comment lines included
    std::uint64_t BadLines = 0;     // lines reported as errors
    std::uint64_t SkippedLines = 0; // lines of the family -4 or -6 leaves out, not reported
    std::uint64_t Entries4 = 0;     // IPv4 entries kept, before any were merged on the way
    std::uint64_t Entries6 = 0;     // IPv6 entries kept
    // The order in which every IPv4 entry was merged onto the list as it was read (see
    // OptimizeRangeList), None when some were not; empty when the input added none.
    std::optional<TRunOrder> Merged4;
};

// Adds Order, that of one more batch or input, to Seen, the order of all before it (empty when
// there were none): Seen keeps it while all agree, and is None from the first that does not.
inline void AddMergeOrder(std::optional<TRunOrder>& Seen, TRunOrder Order) noexcept {
    Seen = !Seen || *Seen == Order ? Order : TRunOrder::None;
}

// Reads the input FileName ("-" is standard input), appending its IPv4 entries to List4 and its
// IPv6 entries to List6 (those of the families the options keep) and reporting each bad line;
// throws ECliFailure when the input cannot be read. Entries may be merged with others they
// touch on the way (the addresses covered are the same): their number is the summary's.
using TInputReader = std::function<TInputSummary(const std::string& FileName, TRangeList& List4,
                                                 TRangeList6& List6)>;

// What a command did: the exit status it calls for, and whether it wrote a result.
struct TCommandResult {
    TExitStatus Status;
    bool Written;
};

// Runs Options.Command (any but Help and Version): reads every input through ReadInput, then
// writes the result to Out, or nothing when --strict meets a bad line or --erro-se-vazio an
// empty result.
TCommandResult RunCommand(const TCliOptions& Options, const TInputReader& ReadInput,
                          TOutputBuffer& Out);

} // namespace zantel::cli

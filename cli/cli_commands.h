// SPDX-License-Identifier: MIT
// The commands of zantel-cli over the engine: each reads its inputs, runs its operation and
// writes the result in the format asked for.
#pragma once

#include "cli_failure.h"
#include "cli_options.h"
#include "cli_output.h"
#include "list_reader.h"
#include "range_types.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zantel::cli {

// What reading one input found.
using TInputSummary = runtime::TListSummary;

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

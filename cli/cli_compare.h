// SPDX-License-Identifier: MIT
// comparar: for each pair of inputs, each optimised on its own, the ranges and addresses of
// each, of their union and of their intersection, from one walk over the two lists.
#pragma once

#include "cli_commands.h"
#include "cli_options.h"
#include "cli_output.h"

namespace zantel::cli {

// Checks the options of comparar that need the whole command line (its inputs and formats,
// and its options given to another command); throws ECliFailure (usage).
void CheckCompareCommand(const TCliOptions& Options);

// Makes Options' folders and lists of files ("@LIST") into the files they stand for, as
// ExpandInputNames does, keeping comparar's --contra between the same inputs and each --como
// name on the file it was given to.
void ExpandCompareInputs(TCliOptions& Options, TOutputBuffer& Errors, bool& Trouble);

// Runs comparar: reads and optimises each input once, then writes to Out a row per pair and
// family in Options.Format (a table, csv or json), or nothing when --strict meets a bad line.
TCommandResult RunCompare(const TCliOptions& Options, const TInputReader& ReadInput,
                          TOutputBuffer& Out);

} // namespace zantel::cli

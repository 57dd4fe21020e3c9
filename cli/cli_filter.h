// SPDX-License-Identifier: MIT
// filtrar: the lines of a text (logs, CSV exports) that hold an address of a list, written as
// they are, in a pass over the text in memory that does not grow with it.
#pragma once

#include "cli_commands.h"
#include "cli_options.h"
#include "cli_output.h"

namespace zantel::cli {

// Checks the options of filtrar that need the whole command line (its inputs, and the options
// of the other commands it does not take); throws ECliFailure (usage).
void CheckFilterCommand(const TCliOptions& Options);

// Runs filtrar: reads the list (Options.Files' first, through ReadList, or the -e items),
// optimises it once, then writes to Out the lines of each text that its options select (or
// their count, or the addresses alone). Status 0 when something was selected, 1 when nothing
// was, 2 for trouble (an input that cannot be read, a bad list line with --strict); nothing is
// written to an output file (-o) after trouble.
TCommandResult RunFilter(const TCliOptions& Options, const TInputReader& ReadList,
                         TOutputBuffer& Out);

} // namespace zantel::cli

// SPDX-License-Identifier: MIT
// explicar: which lines of a list are needed, which are covered by others and which fail, and
// the list written again with the lines that can go commented out or dropped.
#pragma once

#include "cli_failure.h"
#include "cli_output.h"

#include <string>
#include <vector>

namespace zantel::cli {

enum class TReportFormat { Text, Csv, Json };

struct TExplainRequest {
    std::vector<std::string> Files; // "-" is standard input
    TReportFormat Format = TReportFormat::Text;
    bool Clean = false;  // --limpar: the list again, redundant and bad lines commented out
    bool Remove = false; // --remover: with Clean, those lines dropped instead
    bool Read4 = true;   // false with -6: IPv4 lines are skipped, neither judged nor reported
    bool Read6 = true;   // false with -4: the same for IPv6 lines
};

// Reads the inputs and writes the report (or the cleaned list) to Out. Success when every line
// was read, BadLines otherwise; a file that cannot be read throws ECliFailure.
TExitStatus RunExplain(const TExplainRequest& Request, TOutputBuffer& Out);

} // namespace zantel::cli

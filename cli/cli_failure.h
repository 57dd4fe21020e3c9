// SPDX-License-Identifier: MIT
// Exit statuses and the one failure type that carries a status and its message to main.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace zantel::cli {

// The process exit statuses, the tool's whole report to a calling script.
enum class TExitStatus : int {
    Success = 0,     // every line was read
    BadLines = 1,    // some line could not be read (reported on standard error)
    Failure = 2,     // usage error, unreadable file, failed output or lost reports
    EmptyResult = 3, // --erro-se-vazio and a result without an address: nothing written
    // diferenca, like diff(1): 0 the same set, 1 different, 2 trouble (bad lines included).
    Different = 1,
    // filtrar, like grep(1): 0 a line selected, 1 none, 2 trouble.
    NothingSelected = 1,
};

// A failure that ends the run: main writes Message as one line on standard error and exits
// with Status. Thrown only where the run cannot go on.
class ECliFailure : public std::runtime_error {
public:
    ECliFailure(TExitStatus AStatus, const std::string& Message)
        : std::runtime_error(Message), Status(AStatus) {}

    TExitStatus Status;
};

// The usage failure: Message names what is wrong, and a hint to --help is added.
[[noreturn]] void ThrowUsageError(const std::string& Message);

// The failure of a file: "FILE: reason" from the errno of the failed call, the name escaped.
[[noreturn]] void ThrowFileError(std::string_view FileName, int ErrorNumber);

// The errno's reason in the tool's language (Portuguese); one without a translation is
// "erro N", never the C library's English.
std::string ErrorReason(int ErrorNumber);

// A file name as messages show it, so that one report stays one line that no name can forge:
// control characters, DEL, a backslash and bytes that are not UTF-8 become "\n", "\t", "\\" or
// "\xHH"; the rest of the UTF-8 text is kept.
std::string EscapeName(std::string_view Name);

} // namespace zantel::cli

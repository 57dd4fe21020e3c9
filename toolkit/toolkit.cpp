// SPDX-License-Identifier: MIT
// What every backend shares: the one application object, its rule for a failed handler, and
// the lines of a memo's whole text.
#include "toolkit.h"

#include "memo_lines.h"

#include <stdexcept>
#include <vector>

namespace zantel {

TApplication* Application = nullptr;

void TApplication::HandleException(std::exception_ptr Exception) noexcept {
    try {
        if (OnException) {
            OnException(Exception);
            return;
        }
        std::string Text;
        try {
            std::rethrow_exception(Exception);
        } catch (const std::exception& Error) {
            Text = Error.what();
        } catch (...) {
        }
        MessageBoxA(MainForm(), Text.c_str(), Title().c_str(), MB_ICONERROR);
    } catch (...) {
        // Nothing is left to report with (memory, say): the window goes on as it is.
    }
}

namespace {

// The offset of each line's first character in Text.
std::vector<std::size_t> LineStarts(std::string_view Text) {
    std::vector<std::size_t> Starts;
    for (std::size_t Start = 0; Start < Text.size();) {
        Starts.push_back(Start);
        const std::size_t Break = Text.find('\n', Start);
        Start = Break == std::string_view::npos ? Text.size() : Break + 1;
    }
    return Starts;
}

} // namespace

std::size_t detail::MemoLineCount(std::string_view Text) {
    return LineStarts(Text).size();
}

std::string detail::MemoLine(std::string_view Text, std::size_t Index) {
    const std::vector<std::size_t> Starts = LineStarts(Text);
    if (Index >= Starts.size()) throw std::out_of_range("TMemo::Line: no such line");
    const std::size_t End = Index + 1 < Starts.size() ? Starts[Index + 1] - 1 : Text.size();
    std::string Result(Text.substr(Starts[Index], End - Starts[Index]));
    if (!Result.empty() && Result.back() == '\n') Result.pop_back();
    return Result;
}

std::string detail::WrittenText(const TMemo::TLineWriter& Write) {
    std::string Text;
    std::string Piece(TMemo::LineWriterRoom, '\0');
    while (const std::size_t Written = Write(Piece.data(), Piece.size()))
        Text.append(Piece.data(), Written);
    return Text;
}

} // namespace zantel

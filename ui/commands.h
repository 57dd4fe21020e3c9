// SPDX-License-Identifier: MIT
// The two commands, Optimizar and Inverter, written against what they need of a window so that
// they run the same with the real window and without one.
#pragma once

#include "range_types.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zantel {

// What a command needs of the window.
class TCommandWindow {
public:
    virtual ~TCommandWindow() = default;

    // Reads the input box: its text, lines as typed, handed to Read a piece of whole lines at a
    // time: each piece but the last ends in a line break, and the pieces joined are the text. The
    // box stays as it is until EndInput, which follows every ReadInput, also one that throws.
    virtual void ReadInput(const std::function<void(std::string_view Lines)>& Read) = 0;
    virtual void EndInput() noexcept = 0;
    // Shows the error box with Text and returns once the user has dismissed it.
    virtual void ShowError(const std::string& Text) = 0;
    virtual void ClearOutput() = 0;
    // Appends the output lines of List (FormatRangeLines) in one go; a window may write them into
    // its box a piece at a time (WriteRangeLines), with no text of the whole result.
    virtual void AppendOutputRanges(const TRangeList& List) = 0;
};

// The error boxes' texts.
inline constexpr const char* ErrorBoxCaption = "zantel";
std::string LineErrorText(std::size_t LineNumber); // "Erro na linha N"
inline constexpr const char* OutOfMemoryText = "Memória insuficiente";

// One "a.b.c.d - e.f.g.h\n" line per entry, in list order.
std::string FormatRangeLines(const TRangeList& List);

// Writes at Out the lines of FormatRangeLines(List) from entry Next on, as many whole lines as
// Room bytes hold, and moves Next past them; returns the bytes written (0 once Next is at the
// end of List, or when Room is less than MaxRangeLineLength).
std::size_t WriteRangeLines(const TRangeList& List, std::size_t& Next, char* Out,
                            std::size_t Room) noexcept;

// Reads the input (each bad line reported as it is met, in line order), optimises and, for
// Invert, inverts, a long input on two threads (the window's and a worker of the command's own);
// only then is the output box cleared and given the result. When memory runs out, one error
// box says so (OutOfMemoryText) and the output box keeps the previous result, or is left
// empty if it was already being refilled: never a part of a result.
void RunOptimize(TCommandWindow& Window);
void RunInvert(TCommandWindow& Window);

} // namespace zantel

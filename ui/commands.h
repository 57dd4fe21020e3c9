// The two commands, Optimizar and Inverter, written against what they need of a window so that
// they run the same with the real window and without one.
#pragma once

#include "range_types.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zantel {

// The input lines as the reader takes them: count once, then each line by index. A line's view
// stays valid until the next line is fetched.
class TInputLines {
public:
    virtual ~TInputLines() = default;
    virtual std::size_t size() const = 0;
    virtual std::string_view operator[](std::size_t Index) const = 0;
};

// What a command needs of the window.
class TCommandWindow {
public:
    virtual ~TCommandWindow() = default;

    // Starts reading the input box. The lines stay as they are until EndInput.
    virtual const TInputLines& BeginInput() = 0;
    virtual void EndInput() noexcept = 0;
    // Shows the error box for one line and returns once the user has dismissed it.
    virtual void ReportLineError(std::size_t LineNumber) = 0;
    virtual void ClearOutput() = 0;
    // Appends output lines, each ending in a line break, in one go.
    virtual void AppendOutput(std::string_view Lines) = 0;
};

// The error box's texts.
inline constexpr const char* ErrorBoxCaption = "zantel";
std::string LineErrorText(std::size_t LineNumber); // "Erro na linha N"

// One "a.b.c.d - e.f.g.h\n" line per entry, in list order.
std::string FormatRangeLines(const TRangeList& List);

// Reads the input (each bad line reported as it is met), optimises and, for Invert, inverts;
// only then is the output box cleared and given the result.
void RunOptimize(TCommandWindow& Window);
void RunInvert(TCommandWindow& Window);

} // namespace zantel

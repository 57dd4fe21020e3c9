// SPDX-License-Identifier: MIT
#include "commands.h"

#include "address_text.h"
#include "list_reader.h"
#include "range_list_inverter.h"
#include "range_list_optimiser.h"
#include "range_list_reader.h"
#include "task_pool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <vector>

namespace zantel {

namespace {

// Reads the window's input through the one list reader, IPv6 lines among the bad ones, and
// shows a box for each bad line as it is met: in line order, before the input box is let go.
TRangeList ReadInputList(TCommandWindow& Window) {
    struct TEndInput {
        TCommandWindow& Window;
        ~TEndInput() { Window.EndInput(); }
    } EndInput{Window};
    struct TBoxes final : runtime::TListReport {
        explicit TBoxes(TCommandWindow& AWindow) : Window(AWindow) {}
        void BadLine(std::uint64_t Number) override {
            Window.ShowError(LineErrorText(static_cast<std::size_t>(Number)));
        }
        TCommandWindow& Window;
    } Boxes(Window);
    TRangeList List;
    TRangeList6 Unused;
    runtime::TListTextReader Reader(List, Unused, {true, false, false}, Boxes);
    Window.ReadInput([&](std::string_view Piece) {
        if (!Piece.empty()) Reader.Read(Piece);
    });
    return List;
}

template <class TCompute> void RunCommand(TCommandWindow& Window, TCompute&& Compute) {
    bool OutputTouched = false;
    try {
        TRangeList List = ReadInputList(Window);
        Compute(List, runtime::RunBoth);
        OutputTouched = true;
        Window.ClearOutput();
        if (!List.empty()) Window.AppendOutputRanges(List);
    } catch (const std::bad_alloc&) {
        // Everything the command held is released by now, so the box has memory to show.
        if (OutputTouched) Window.ClearOutput();
        Window.ShowError(OutOfMemoryText);
    }
}

} // namespace

std::string LineErrorText(std::size_t LineNumber) {
    return "Erro na linha " + std::to_string(LineNumber);
}

std::string FormatRangeLines(const TRangeList& List) {
    std::string Text(List.size() * MaxRangeLineLength, '\0');
    char* Out = Text.data();
    for (const TRange& Entry : List)
        Out = WriteRangeLine(Entry, Out);
    Text.resize(static_cast<std::size_t>(Out - Text.data()));
    return Text;
}

std::size_t WriteRangeLines(const TRangeList& List, std::size_t& Next, char* Out,
                            std::size_t Room) noexcept {
    char* const Start = Out;
    const std::size_t Lines = std::min(List.size() - Next, Room / MaxRangeLineLength);
    for (const TRange& Entry : std::span(List).subspan(Next, Lines))
        Out = WriteRangeLine(Entry, Out);
    Next += Lines;
    return static_cast<std::size_t>(Out - Start);
}

void RunOptimize(TCommandWindow& Window) {
    RunCommand(Window,
               [](TRangeList& List, const TRunBoth& RunBoth) { OptimizeRangeList(List, RunBoth); });
}

void RunInvert(TCommandWindow& Window) {
    RunCommand(Window, [](TRangeList& List, const TRunBoth& RunBoth) {
        OptimizeRangeList(List, RunBoth);
        InvertRangeList(List);
    });
}

} // namespace zantel

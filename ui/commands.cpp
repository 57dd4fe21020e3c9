#include "commands.h"

#include "address_text.h"
#include "range_list_inverter.h"
#include "range_list_optimiser.h"
#include "range_list_reader.h"

#include <algorithm>
#include <new>
#include <span>

namespace zantel {

namespace {

TRangeList ReadInputList(TCommandWindow& Window) {
    struct TEndInput {
        TCommandWindow& Window;
        ~TEndInput() { Window.EndInput(); }
    } EndInput{Window};
    TRangeList List;
    std::size_t Lines = 0;
    Window.ReadInput([&](std::string_view Text) {
        Lines = AppendRangeText(Text, List, Lines, [&](std::size_t LineNumber) {
            Window.ShowError(LineErrorText(LineNumber));
        });
    });
    return List;
}

template <class TCompute> void RunCommand(TCommandWindow& Window, TCompute&& Compute) {
    bool OutputTouched = false;
    try {
        TRangeList List = ReadInputList(Window);
        Compute(List);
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
    RunCommand(Window, [](TRangeList& List) { OptimizeRangeList(List); });
}

void RunInvert(TCommandWindow& Window) {
    RunCommand(Window, [](TRangeList& List) {
        OptimizeRangeList(List);
        InvertRangeList(List);
    });
}

} // namespace zantel

#include "commands.h"

#include "address_text.h"
#include "range_list_inverter.h"
#include "range_list_optimiser.h"
#include "range_list_reader.h"

#include <new>

namespace zantel {

namespace {

TRangeList ReadInput(TCommandWindow& Window) {
    struct TEndInput {
        TCommandWindow& Window;
        ~TEndInput() { Window.EndInput(); }
    } EndInput{Window};
    const std::string Text = Window.BeginInput();
    TRangeList List;
    ReadRangeText(Text, List,
                  [&](std::size_t LineNumber) { Window.ShowError(LineErrorText(LineNumber)); });
    return List;
}

template <class TCompute> void RunCommand(TCommandWindow& Window, TCompute&& Compute) {
    bool OutputTouched = false;
    try {
        std::string Lines;
        {
            TRangeList List = ReadInput(Window);
            Compute(List);
            Lines = FormatRangeLines(List);
        } // the list is released before the output box takes the result's text
        OutputTouched = true;
        Window.ClearOutput();
        if (!Lines.empty()) Window.AppendOutput(Lines);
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

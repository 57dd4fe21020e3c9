#include "commands.h"

#include "address_text.h"
#include "range_list_inverter.h"
#include "range_list_optimiser.h"
#include "range_list_reader.h"

namespace zantel {

namespace detail {

TRangeList ReadInput(TCommandWindow& Window) {
    struct TEndInput {
        TCommandWindow& Window;
        ~TEndInput() { Window.EndInput(); }
    } EndInput{Window};
    TRangeList List;
    ReadRangeList(Window.BeginInput(), List,
                  [&](std::size_t LineNumber) { Window.ReportLineError(LineNumber); });
    return List;
}

void ShowResult(TCommandWindow& Window, const TRangeList& List) {
    Window.ClearOutput();
    if (!List.empty()) Window.AppendOutput(FormatRangeLines(List));
}

} // namespace detail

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
    TRangeList List = detail::ReadInput(Window);
    OptimizeRangeList(List);
    detail::ShowResult(Window, List);
}

void RunInvert(TCommandWindow& Window) {
    TRangeList List = detail::ReadInput(Window);
    OptimizeRangeList(List);
    InvertRangeList(List);
    detail::ShowResult(Window, List);
}

} // namespace zantel

// SPDX-License-Identifier: MIT
// Writes the window's tables of cases (tests/window/window_cases.h) and the default list with
// its results (tests/test_lists.h) as one JSON object on standard output, for the page's tests,
// which run them in Chromium.
#include "test_lists.h"
#include "window/window_cases.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zantel::test;

std::string Quoted(std::string_view Text) {
    std::string Out = "\"";
    for (const char Char : Text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test for
        // control characters below; as unsigned char it stays above 0x20.
        const auto Code = static_cast<unsigned char>(Char);
        if (Char == '"' || Char == '\\') {
            Out += '\\';
            Out += Char;
        } else if (Code < 0x20) {
            // An escape is six characters and its terminator, so eight bytes hold it.
            char Escape[8];
            std::snprintf(Escape, sizeof Escape, "\\u%04x", Code);
            Out += Escape;
        } else {
            Out += Char; // UTF-8 as it is
        }
    }
    return Out + '"';
}

// Takes string literals and the tables' const char* fields, where nullptr means no value and
// becomes a bare null. The explicit string_view picks the overload above; without it this one
// would call itself.
std::string Quoted(const char* Text) {
    return Text ? Quoted(std::string_view(Text)) : "null";
}

// Out starts as the bracket alone, so a size above 1 means an item is already there and a comma is
// due. No items give [].
std::string List(const std::vector<std::string>& Items) {
    std::string Out = "[";
    for (const std::string& Item : Items)
        Out += (Out.size() > 1 ? "," : "") + Quoted(Item);
    return Out + "]";
}

// Write must return a finished JSON value for its row, since the text goes in without further
// escaping.
template <class TRow, class TWrite> std::string Rows(const TRow& Table, TWrite&& Write) {
    std::string Out = "[";
    for (const auto& Row : Table)
        Out += (Out.size() > 1 ? ",\n  " : "\n  ") + Write(Row);
    return Out + "]";
}

} // namespace

int main() {
    std::string Json = "{";
    // Value must already be JSON, while Name is put between quotes unescaped. The first field
    // finds only the brace in Json and so gets no comma.
    const auto Field = [&Json](const char* Name, const std::string& Value) {
        Json += (Json.size() > 1 ? ",\n\"" : "\n\"") + std::string(Name) + "\": " + Value;
    };
    Field("caption", Quoted(WindowCaption));
    Field("clientWidth", std::to_string(WindowClientWidth));
    Field("clientHeight", std::to_string(WindowClientHeight));
    Field("defaultList", Quoted(DefaultList));
    Field("defaultOptimised", Quoted(DefaultOptimised));
    Field("defaultInverted", Quoted(DefaultInverted));
    Field("controlPlaces", Rows(ControlPlaces, [](const TControlPlace& Row) {
              return "{\"control\": " + Quoted(Row.Control) +
                     ", \"left\": " + std::to_string(Row.Left) +
                     ", \"top\": " + std::to_string(Row.Top) +
                     ", \"width\": " + std::to_string(Row.Width) +
                     ", \"height\": " + std::to_string(Row.Height) +
                     ", \"tabOrder\": " + std::to_string(Row.TabOrder) +
                     ", \"caption\": " + Quoted(Row.Caption) + "}";
          }));
    std::vector<std::string> Walk(std::begin(TabWalk), std::end(TabWalk));
    Field("tabWalk", List(Walk));
    // An access key of 0 becomes null; 'o' becomes the one-character string "o".
    Field("triggers", Rows(Triggers, [](const TTrigger& Row) {
              return "{\"name\": " + Quoted(Row.Name) +
                     ", \"invert\": " + (Row.Invert ? "true" : "false") + ", \"accessKey\": " +
                     (Row.AccessKey ? Quoted(std::string(1, Row.AccessKey)) : "null") +
                     ", \"button\": " + Quoted(Row.Button) + "}";
          }));
    Field("nothingToRead", Rows(NothingToRead, [](const TNothingToRead& Row) {
              return "{\"name\": " + Quoted(Row.Name) + ", \"input\": " + Quoted(Row.Input) +
                     ", \"boxCount\": " + std::to_string(Row.BoxCount) + "}";
          }));
    Field("badLines", "{\"input\": " + Quoted(BadLines.Input) + ", \"boxes\": " +
                          List(BadLines.Boxes) + ", \"result\": " + Quoted(BadLines.Result) + "}");
    Field("wholeSpace", "{\"input\": " + Quoted(WholeSpace.Input) +
                            ", \"optimised\": " + Quoted(WholeSpace.Optimised) +
                            ", \"inverted\": " + Quoted(WholeSpace.Inverted) + "}");
    Field("typed", "{\"text\": " + Quoted(Typed.Text) + ", \"lines\": " + List(Typed.Lines) +
                       ", \"optimised\": " + Quoted(Typed.Optimised) + "}");
    Json += "\n}\n";
    // Output is buffered, so a failed write may show only at the flush; either failure gives exit
    // code 1.
    return std::fputs(Json.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}

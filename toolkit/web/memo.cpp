// SPDX-License-Identifier: MIT
// TMemo in the page: a <textarea> while its text is short, a view of its own for a long text
// (Zantel.MemoView in toolkit.js); the text held by the browser with "\n" line breaks ("\r\n"
// set comes back as "\n", as a text area's value does) and handed to the program as UTF-8 in
// one piece.
#include "memo_lines.h"
#include "web_impl.h"

#include <emscripten.h>

#include <cstdlib>

namespace zantel {

namespace {

// clang-format off
EM_JS(int, NewMemo, (int Client), {
    return Zantel.NewMemo(Zantel.Elements[Client]);
});

EM_JS(void, SetMemoWrap, (int Element, int Wrap), {
    Zantel.SetWrap(Element, Wrap !== 0);
});

EM_JS(void, SetMemoScrollBars, (int Element, int Vertical), {
    const List = Zantel.Elements[Element].classList;
    List.toggle("scroll-vertical", Vertical !== 0);
    List.toggle("scroll-none", Vertical === 0);
});

EM_JS(char*, MemoText, (int Element, unsigned* LengthOut), {
    return Zantel.MemoToHeap(Element, LengthOut);
});

EM_JS(char*, MemoSelText, (int Element, unsigned* LengthOut), {
    return Zantel.ToHeap(Zantel.SelectedText(Element), LengthOut);
});

EM_JS(void, SetMemoText, (int Element, const char* Text, unsigned Length), {
    Zantel.SetMemoText(Element, Zantel.FromHeap(Text, Length));
});

EM_JS(void, AppendMemoLines, (int Element, const char* Text, unsigned Length), {
    Zantel.AppendMemoLines(Element, Zantel.FromHeap(Text, Length));
});
// clang-format on

struct TMemoImpl final : TControl::TImpl {
    using TControl::TImpl::TImpl;
    TScrollStyle ScrollBars = TScrollStyle::ssNone;
    bool WordWrap = true;
};

TMemoImpl& MemoOf(const TMemo& Memo) {
    return static_cast<TMemoImpl&>(Memo.Impl());
}

} // namespace

TMemo::TMemo(TForm& Owner)
    : TControl(Owner, std::make_unique<TMemoImpl>(NewMemo(Owner.Impl().Client))) {
    SetMemoScrollBars(Impl().Element, 0);
}

void TMemo::SetScrollBars(TScrollStyle ScrollBars) {
    MemoOf(*this).ScrollBars = ScrollBars;
    SetMemoScrollBars(Impl().Element, ScrollBars == TScrollStyle::ssVertical);
}

TScrollStyle TMemo::ScrollBars() const {
    return MemoOf(*this).ScrollBars;
}

// The box shows the switch from the page's next frame on (Zantel.SetWrap), so that a switch off
// and back on within one command does not have the browser lay a long text out twice.
void TMemo::SetWordWrap(bool WordWrap) {
    MemoOf(*this).WordWrap = WordWrap;
    SetMemoWrap(Impl().Element, WordWrap);
}

bool TMemo::WordWrap() const {
    return MemoOf(*this).WordWrap;
}

std::string TMemo::Text() const {
    unsigned Length = 0;
    char* const Text = MemoText(Impl().Element, &Length);
    return detail::TakeHeapText(Text, Length);
}

// The text in one piece, read where the page's side put it: no copy of it besides that one.
void TMemo::ReadText(const std::function<void(std::string_view Lines)>& Read) const {
    unsigned Length = 0;
    char* const Text = MemoText(Impl().Element, &Length);
    struct TFree {
        char* Text;
        ~TFree() { std::free(Text); }
    } Free{Text};
    if (Length) Read(std::string_view(Text, Length));
}

void TMemo::SetText(std::string_view Text) {
    SetMemoText(Impl().Element, Text.data(), static_cast<unsigned>(Text.size()));
}

std::size_t TMemo::LineCount() const {
    return detail::MemoLineCount(Text());
}

std::string TMemo::Line(std::size_t Index) const {
    return detail::MemoLine(Text(), Index);
}

void TMemo::Clear() {
    SetMemoText(Impl().Element, "", 0);
}

std::string TMemo::SelText() const {
    unsigned Length = 0;
    char* const Text = MemoSelText(Impl().Element, &Length);
    return detail::TakeHeapText(Text, Length);
}

void TMemo::AppendLines(std::size_t, const TLineWriter& Write) {
    AppendLines(detail::WrittenText(Write)); // the text area takes its text whole
}

void TMemo::AppendLines(std::string_view Lines) {
    if (Lines.empty()) return;
    AppendMemoLines(Impl().Element, Lines.data(), static_cast<unsigned>(Lines.size()));
}

} // namespace zantel

// SPDX-License-Identifier: MIT
// TMemo on user32: a multi-line EDIT control, its text held as UTF-16 and given as UTF-8.
#include "memo_lines.h"
#include "win32_impl.h"

#include <algorithm>

namespace zantel {

namespace {

TMemoImpl& MemoOf(const TControl& Control) {
    return static_cast<TMemoImpl&>(Control.Impl());
}

} // namespace

DWORD TMemoImpl::MemoStyle(bool Wrap) const {
    // ES_WANTRETURN: Enter makes a new line although the form handles keys as a dialog does.
    DWORD Style = WS_CHILD | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
    if (ScrollBars == TScrollStyle::ssVertical) Style |= WS_VSCROLL;
    if (!Wrap) Style |= ES_AUTOHSCROLL;
    return Style;
}

void TMemoImpl::ApplyPendingStyle() {
    if (ShownWrap != WordWrap && Handle && AnyLineWiderThanBox()) Rebuild(WordWrap);
}

bool TMemoImpl::AnyLineWiderThanBox() const {
    RECT Format{};
    ::SendMessageW(Handle, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Format));
    const LONG Room = Format.right - Format.left;
    const int Length = ::GetWindowTextLengthW(Handle);
    if (Length <= 0) return false;
    std::wstring Text(static_cast<std::size_t>(Length) + 1, L'\0');
    Text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(Handle, Text.data(), static_cast<int>(Text.size()))));

    HDC Context = ::GetDC(Handle);
    const auto Font = reinterpret_cast<HFONT>(::SendMessageW(Handle, WM_GETFONT, 0, 0));
    const HGDIOBJ Previous = Font ? ::SelectObject(Context, Font) : nullptr;
    // ASCII lines are bounded by their length times the widest ASCII character; only those
    // that may not fit, and the others, are measured.
    LONG WidestAscii = 0;
    for (wchar_t Code = 0x20; Code < 0x7F; ++Code) {
        SIZE Size{};
        ::GetTextExtentPoint32W(Context, &Code, 1, &Size);
        WidestAscii = std::max(WidestAscii, Size.cx);
    }
    bool Wide = false;
    for (std::size_t Start = 0; Start <= Text.size() && !Wide;) {
        std::size_t End = Text.find(L'\n', Start);
        if (End == std::wstring::npos) End = Text.size();
        std::size_t LineEnd = End;
        if (LineEnd > Start && Text[LineEnd - 1] == L'\r') --LineEnd;
        const std::wstring_view Line = std::wstring_view(Text).substr(Start, LineEnd - Start);
        if (static_cast<LONG>(Line.size()) * WidestAscii > Room) {
            const bool Ascii = std::all_of(
                Line.begin(), Line.end(), [](wchar_t Char) { return Char >= 0x20 && Char < 0x7F; });
            SIZE Size{};
            Wide = !Ascii ||
                   !::GetTextExtentPoint32W(Context, Line.data(), static_cast<int>(Line.size()),
                                            &Size) ||
                   Size.cx > Room;
        }
        Start = End + 1;
    }
    if (Previous) ::SelectObject(Context, Previous);
    ::ReleaseDC(Handle, Context);
    return Wide;
}

void TMemoImpl::RebuildEmpty() {
    Recreate(MemoStyle(WordWrap));
    ShownWrap = WordWrap;
    ::SendMessageW(Handle, EM_SETLIMITTEXT, 0, 0);
}

void TMemoImpl::Rebuild(bool Wrap) {
    const std::string Text = detail::WindowText(Handle);
    DWORD SelStart = 0;
    DWORD SelEnd = 0;
    ::SendMessageW(Handle, EM_GETSEL, reinterpret_cast<WPARAM>(&SelStart),
                   reinterpret_cast<LPARAM>(&SelEnd));
    const LRESULT TopLine = ::SendMessageW(Handle, EM_GETFIRSTVISIBLELINE, 0, 0);
    const LRESULT TopChar = ::SendMessageW(Handle, EM_LINEINDEX, static_cast<WPARAM>(TopLine), 0);
    const LRESULT Modified = ::SendMessageW(Handle, EM_GETMODIFY, 0, 0);

    Recreate(MemoStyle(Wrap));
    ShownWrap = Wrap;

    ::SendMessageW(Handle, EM_SETLIMITTEXT, 0, 0);
    ::SetWindowTextW(Handle, detail::ToWindowsLines(Text).c_str());
    ::SendMessageW(Handle, EM_SETSEL, SelStart, static_cast<LPARAM>(SelEnd));
    const LRESULT NewTopLine =
        ::SendMessageW(Handle, EM_LINEFROMCHAR, static_cast<WPARAM>(TopChar < 0 ? 0 : TopChar), 0);
    ::SendMessageW(Handle, EM_LINESCROLL, 0,
                   NewTopLine - ::SendMessageW(Handle, EM_GETFIRSTVISIBLELINE, 0, 0));
    ::SendMessageW(Handle, EM_SETMODIFY, static_cast<WPARAM>(Modified), 0);
}

TMemo::TMemo(TForm& Owner) : TControl(Owner, std::make_unique<TMemoImpl>(Owner)) {
    auto& Memo = MemoOf(*this);
    Memo.Control = this;
    Memo.Create(L"EDIT", Memo.MemoStyle(Memo.WordWrap), WS_EX_CLIENTEDGE);
    // No limit but memory: a big paste is taken whole.
    ::SendMessageW(Memo.Handle, EM_SETLIMITTEXT, 0, 0);
}

void TMemo::SetScrollBars(TScrollStyle ScrollBars) {
    auto& Memo = MemoOf(*this);
    if (Memo.ScrollBars == ScrollBars) return;
    Memo.ScrollBars = ScrollBars;
    // At once, with the wrap the native window has; a pending wrap switch stays pending.
    Memo.Rebuild(Memo.ShownWrap);
}

TScrollStyle TMemo::ScrollBars() const {
    return MemoOf(*this).ScrollBars;
}

void TMemo::SetWordWrap(bool WordWrap) {
    auto& Memo = MemoOf(*this);
    Memo.WordWrap = WordWrap;
    if (Memo.ShownWrap != WordWrap) Owner().Impl().PostStyleUpdate();
}

bool TMemo::WordWrap() const {
    return MemoOf(*this).WordWrap;
}

std::string TMemo::Text() const {
    return detail::WindowText(Impl().Handle);
}

void TMemo::ReadText(const std::function<void(std::string_view Lines)>& Read) const {
    const std::string Whole = Text();
    if (!Whole.empty()) Read(Whole);
}

void TMemo::SetText(std::string_view Text) {
    auto& Memo = MemoOf(*this);
    // A new text takes the wrap as set: the old one need not be laid out again first.
    if (Memo.ShownWrap != Memo.WordWrap) Memo.RebuildEmpty();
    ::SetWindowTextW(Memo.Handle, detail::ToWindowsLines(Text).c_str());
}

std::size_t TMemo::LineCount() const {
    return detail::MemoLineCount(Text());
}

std::string TMemo::Line(std::size_t Index) const {
    return detail::MemoLine(Text(), Index);
}

void TMemo::Clear() {
    ::SetWindowTextW(Impl().Handle, L"");
}

std::string TMemo::SelText() const {
    HWND Edit = Impl().Handle;
    DWORD Start = 0;
    DWORD End = 0;
    ::SendMessageW(Edit, EM_GETSEL, reinterpret_cast<WPARAM>(&Start),
                   reinterpret_cast<LPARAM>(&End));
    std::wstring Text(static_cast<std::size_t>(::GetWindowTextLengthW(Edit)) + 1, L'\0');
    Text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(Edit, Text.data(), static_cast<int>(Text.size()))));
    if (Start > End || End > Text.size()) return {};
    std::string Selected = detail::WideToUtf8(std::wstring_view(Text).substr(Start, End - Start));
    std::size_t Out = 0; // "\r\n" as "\n", in place
    for (std::size_t I = 0; I < Selected.size(); ++I)
        if (Selected[I] != '\r' || I + 1 == Selected.size() || Selected[I + 1] != '\n')
            Selected[Out++] = Selected[I];
    Selected.resize(Out);
    return Selected;
}

void TMemo::AppendLines(std::size_t, const TLineWriter& Write) {
    AppendLines(detail::WrittenText(Write)); // the edit control takes its text whole
}

void TMemo::AppendLines(std::string_view Lines) {
    if (Lines.empty()) return;
    HWND Edit = Impl().Handle;
    // After a last line without a break the new lines still start a line of their own. The
    // last line as shown is empty exactly when the text ends in a break (wrapping never makes
    // an empty line), so only that line is looked at.
    const LRESULT LastLine = ::SendMessageW(Edit, EM_GETLINECOUNT, 0, 0) - 1;
    const LRESULT LastStart = ::SendMessageW(Edit, EM_LINEINDEX, static_cast<WPARAM>(LastLine), 0);
    const bool OpenLine =
        ::SendMessageW(Edit, EM_LINELENGTH, static_cast<WPARAM>(LastStart), 0) > 0;
    std::string Joined;
    if (OpenLine) {
        Joined.reserve(Lines.size() + 1);
        Joined.push_back('\n');
        Joined.append(Lines);
        Lines = Joined;
    }
    const std::wstring Text = detail::ToWindowsLines(Lines);
    const auto End = static_cast<WPARAM>(::GetWindowTextLengthW(Edit));
    ::SendMessageW(Edit, EM_SETSEL, End, static_cast<LPARAM>(End));
    ::SendMessageW(Edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Text.c_str()));
}

} // namespace zantel

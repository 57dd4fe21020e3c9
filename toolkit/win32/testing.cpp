// SPDX-License-Identifier: MIT
// The test driver on user32. Keys are posted to the focused control as the keyboard driver
// would queue them (WM_KEYDOWN / WM_SYSKEYDOWN, then WM_KEYUP / WM_SYSKEYUP) and handled at once
// through the application's own dispatch: TranslateMessage makes the characters, IsDialogMessage
// the Tab and access-key handling. Message boxes are answered from a thread timer, which the box's
// own modal loop dispatches, so the test needs no second thread.
#include "toolkit_testing.h"
#include "win32_impl.h"

#include <algorithm>
#include <stdexcept>

namespace zantel::testing {

namespace {

struct TAnswering {
    std::vector<TMessageBoxSeen> Seen;
    const std::function<void(const TMessageBoxSeen&)>* OnBox = nullptr;
};

TAnswering* Answering = nullptr;     // set while AnswerMessageBoxes runs
std::vector<HWND> Answered;          // boxes already answered, until they are gone
std::vector<std::string> Unexpected; // boxes that opened with nobody to answer them
UINT_PTR AnswerTimer = 0;

constexpr UINT AnswerPeriodMs = 15;

std::string ClassOf(HWND Window) {
    wchar_t Name[64] = {};
    ::GetClassNameW(Window, Name, 64);
    return detail::WideToUtf8(Name);
}

struct TBoxParts {
    TMessageBoxSeen Seen;
    HWND OkButton = nullptr;
    HWND AnyButton = nullptr;
};

BOOL CALLBACK ReadBoxChild(HWND Child, LPARAM Param) {
    auto& Parts = *reinterpret_cast<TBoxParts*>(Param);
    const std::string Class = ClassOf(Child);
    const auto Style = static_cast<DWORD>(::GetWindowLongPtrW(Child, GWL_STYLE));
    if (Class == "Static" || Class == "STATIC") {
        if ((Style & SS_TYPEMASK) == SS_ICON) {
            const auto Icon = reinterpret_cast<HICON>(::SendMessageW(Child, STM_GETICON, 0, 0));
            const struct {
                LPCWSTR Id;
                unsigned Type;
            } Icons[] = {{IDI_ERROR, MB_ICONERROR},
                         {IDI_WARNING, MB_ICONWARNING},
                         {IDI_INFORMATION, MB_ICONINFORMATION},
                         {IDI_QUESTION, MB_ICONQUESTION}};
            for (const auto& Known : Icons)
                if (Icon && Icon == ::LoadIconW(nullptr, Known.Id)) Parts.Seen.Type |= Known.Type;
        } else if (::IsWindowVisible(Child)) {
            if (std::string Text = detail::WindowText(Child); !Text.empty())
                Parts.Seen.Text = std::move(Text);
        }
    } else if (Class == "Button" || Class == "BUTTON") {
        if (::IsWindowVisible(Child)) {
            const int Id = ::GetDlgCtrlID(Child);
            if (Id == IDOK) Parts.OkButton = Child;
            if (!Parts.AnyButton) Parts.AnyButton = Child;
            if (Id == IDCANCEL) Parts.Seen.Type |= MB_OKCANCEL;
        }
    }
    return TRUE;
}

BOOL CALLBACK AnswerBox(HWND Window, LPARAM) {
    if (ClassOf(Window) != "#32770" || !::IsWindowVisible(Window)) return TRUE;
    if (std::find(Answered.begin(), Answered.end(), Window) != Answered.end()) return TRUE;

    TBoxParts Parts;
    Parts.Seen.Caption = detail::WindowText(Window);
    ::EnumChildWindows(Window, &ReadBoxChild, reinterpret_cast<LPARAM>(&Parts));
    if (!Parts.OkButton) Parts.Seen.Type &= ~static_cast<unsigned>(MB_OKCANCEL);
    HWND Owner = ::GetWindow(Window, GW_OWNER);
    Parts.Seen.OwnerEnabled = !Owner || ::IsWindowEnabled(Owner);

    Answered.push_back(Window);
    if (Answering) {
        detail::Guarded([&] {
            if (Answering->OnBox && *Answering->OnBox) (*Answering->OnBox)(Parts.Seen);
        });
        Answering->Seen.push_back(Parts.Seen);
    } else {
        Unexpected.push_back(Parts.Seen.Caption + ": " + Parts.Seen.Text);
    }
    if (HWND Button = Parts.OkButton ? Parts.OkButton : Parts.AnyButton)
        ::SendMessageW(Button, BM_CLICK, 0, 0);
    return TRUE;
}

void CALLBACK OnAnswerTimer(HWND, UINT, UINT_PTR, DWORD) {
    std::erase_if(Answered, [](HWND Window) { return !::IsWindowVisible(Window); });
    ::EnumThreadWindows(::GetCurrentThreadId(), &AnswerBox, 0);
}

// Every box is answered, also one that nobody expects: a test must fail, not hang.
void EnsureAnswerTimer() {
    if (!AnswerTimer) AnswerTimer = ::SetTimer(nullptr, 0, AnswerPeriodMs, &OnAnswerTimer);
}

LPARAM KeyData(UINT VirtualKey, bool Up, bool Alt) {
    const UINT Scan = ::MapVirtualKeyW(VirtualKey, MAPVK_VK_TO_VSC);
    auto Data = static_cast<DWORD>(1 | (Scan & 0xFF) << 16);
    if (Alt) Data |= 1u << 29;
    if (Up) Data |= 3u << 30;
    return static_cast<LPARAM>(Data);
}

HWND KeyTarget() {
    HWND Focus = ::GetFocus();
    return Focus ? Focus : ::GetActiveWindow();
}

void PostKey(UINT VirtualKey, bool Alt) {
    HWND Target = KeyTarget();
    if (!Target) throw std::runtime_error("no window has the keyboard focus");
    const UINT Down = Alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    const UINT Up = Alt ? WM_SYSKEYUP : WM_KEYUP;
    ::PostMessageW(Target, Down, VirtualKey, KeyData(VirtualKey, false, Alt));
    ::PostMessageW(Target, Up, VirtualKey, KeyData(VirtualKey, true, Alt));
    // Handled before the next key, which goes to whatever has the focus then.
    ProcessEvents();
}

UINT VirtualKeyOf(char Key) {
    if (Key == '\t') return VK_TAB;
    if (Key == '\x1b') return VK_ESCAPE;
    if (Key == '\r' || Key == '\n') return VK_RETURN;
    if (Key == ' ') return VK_SPACE;
    if (Key >= 'a' && Key <= 'z') return static_cast<UINT>(Key - 'a' + 'A');
    if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9')) return static_cast<UINT>(Key);
    const SHORT Scan = ::VkKeyScanW(static_cast<unsigned char>(Key));
    if (Scan == -1) throw std::invalid_argument("no key for this character");
    return static_cast<UINT>(Scan & 0xFF);
}

} // namespace

void ProcessEvents() {
    EnsureAnswerTimer();
    MSG Message{};
    while (::PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
        if (Message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(Message.wParam)); // for the loop that ends on it
            break;
        }
        // A message box's keys as its own loop takes them: Enter and Esc answer it.
        HWND Root = ::GetAncestor(Message.hwnd, GA_ROOT);
        if (Root && ClassOf(Root) == "#32770" && ::IsDialogMessageW(Root, &Message)) continue;
        detail::DispatchOne(Message);
        detail::RethrowPending();
    }
    detail::RethrowPending();
    if (Application && Application->OnIdle) Application->OnIdle();
    if (!Unexpected.empty()) {
        const std::string Box = Unexpected.front();
        Unexpected.clear();
        throw std::runtime_error("a message box opened with nobody to answer it: " + Box);
    }
}

void PressKey(char Key, bool Alt) {
    PostKey(VirtualKeyOf(Key), Alt);
}

void PressCtrlKey(char Key) {
    // The key state as the keyboard driver keeps it while Ctrl is held.
    BYTE State[256] = {};
    ::GetKeyboardState(State);
    const BYTE Before = State[VK_CONTROL];
    State[VK_CONTROL] = 0x80;
    ::SetKeyboardState(State);
    try {
        PostKey(VirtualKeyOf(Key), false);
    } catch (...) {
        State[VK_CONTROL] = Before;
        ::SetKeyboardState(State);
        throw;
    }
    State[VK_CONTROL] = Before;
    ::SetKeyboardState(State);
}

void TypeText(std::string_view Text) {
    const std::wstring Wide = detail::Utf8ToWide(Text);
    for (const wchar_t Unit : Wide) {
        if (Unit == L'\n' || Unit == L'\t') {
            PostKey(Unit == L'\n' ? VK_RETURN : VK_TAB, false);
            continue;
        }
        // Any character, as an input method or SendInput's KEYEVENTF_UNICODE delivers it: a
        // VK_PACKET key whose scan code is the UTF-16 unit, made a WM_CHAR by TranslateMessage.
        HWND Target = KeyTarget();
        if (!Target) throw std::runtime_error("no window has the keyboard focus");
        const auto Data = static_cast<DWORD>(1 | static_cast<DWORD>(Unit) << 16);
        ::PostMessageW(Target, WM_KEYDOWN, VK_PACKET, static_cast<LPARAM>(Data));
        ::PostMessageW(Target, WM_KEYUP, VK_PACKET, static_cast<LPARAM>(Data | 3u << 30));
        ProcessEvents();
    }
}

void Click(TControl& Control) {
    // As the window system routes a click: to the enabled window under the point, which is
    // not the control while a modal box disables its form, and is the box where it covers it.
    HWND Window = Control.Impl().Handle;
    RECT Client{};
    ::GetClientRect(Window, &Client);
    POINT At{Client.right / 2, Client.bottom / 2};
    ::ClientToScreen(Window, &At);
    HWND Hit = ::WindowFromPoint(At);
    if (Hit && ::IsWindowEnabled(Hit) && ::IsWindowEnabled(::GetAncestor(Hit, GA_ROOT))) {
        ::ScreenToClient(Hit, &At);
        ::PostMessageW(Hit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(At.x, At.y));
        ::PostMessageW(Hit, WM_LBUTTONUP, 0, MAKELPARAM(At.x, At.y));
    }
    ProcessEvents();
}

namespace {

// Text from the clipboard, its "\r\n" line breaks as "\n".
std::string WithoutCr(std::wstring_view Wide) {
    std::wstring Plain;
    Plain.reserve(Wide.size());
    for (std::size_t Index = 0; Index < Wide.size(); ++Index)
        if (!(Wide[Index] == L'\r' && Index + 1 < Wide.size() && Wide[Index + 1] == L'\n'))
            Plain += Wide[Index];
    return detail::WideToUtf8(Plain);
}

} // namespace

void TripleClickLine(TMemo& Memo, std::size_t Line) {
    HWND Edit = Memo.Impl().Handle;
    const std::string Text = Memo.Text();
    std::size_t Offset = 0;
    for (std::size_t Index = 0; Index < Line; ++Index)
        Offset = Text.find('\n', Offset) + 1;
    const auto Character = static_cast<WPARAM>(
        detail::ToWindowsLines(std::string_view(Text).substr(0, Offset)).size());
    ::SendMessageW(Edit, EM_SETSEL, Character, static_cast<LPARAM>(Character));
    ::SendMessageW(Edit, EM_SCROLLCARET, 0, 0);
    ProcessEvents();
    const auto Point = static_cast<DWORD>(::SendMessageW(Edit, EM_POSFROMCHAR, Character, 0));
    const LPARAM At = MAKELPARAM(LOWORD(Point) + 2, HIWORD(Point) + 2);
    for (const UINT Down : {UINT{WM_LBUTTONDOWN}, UINT{WM_LBUTTONDBLCLK}, UINT{WM_LBUTTONDOWN}}) {
        ::PostMessageW(Edit, Down, MK_LBUTTON, At);
        ::PostMessageW(Edit, WM_LBUTTONUP, 0, At);
    }
    ProcessEvents();
}

std::string ClipboardText() {
    if (!::OpenClipboard(nullptr)) return {};
    std::string Text;
    if (HANDLE Data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* Wide = static_cast<const wchar_t*>(::GlobalLock(Data))) {
            Text = WithoutCr(Wide);
            ::GlobalUnlock(Data);
        }
    }
    ::CloseClipboard();
    return Text;
}

bool ClipboardHoldsPlainTextOnly() {
    if (!::OpenClipboard(nullptr)) return false;
    bool Plain = false;
    for (UINT Format = ::EnumClipboardFormats(0); Format != 0;
         Format = ::EnumClipboardFormats(Format)) {
        Plain = Format == CF_TEXT || Format == CF_OEMTEXT || Format == CF_UNICODETEXT ||
                Format == CF_LOCALE;
        if (!Plain) break;
    }
    ::CloseClipboard();
    return Plain;
}

TRect FrameBounds(const TForm& Form) {
    RECT Frame{};
    ::GetWindowRect(Form.Impl().Window, &Frame);
    return {Frame.left, Frame.top, Frame.right - Frame.left, Frame.bottom - Frame.top};
}

TRect WorkArea() {
    RECT Area{};
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &Area, 0))
        Area = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    return {Area.left, Area.top, Area.right - Area.left, Area.bottom - Area.top};
}

TControl* FocusedControl(const TForm& Form) {
    TControl::TImpl* Control = detail::ControlFromHandle(::GetFocus());
    return Control && &Control->Form == &Form ? Control->Control : nullptr;
}

namespace {
DWORD StyleOf(const TForm& Form) {
    return static_cast<DWORD>(::GetWindowLongPtrW(Form.Impl().Window, GWL_STYLE));
}
} // namespace

bool IsFixedSize(const TForm& Form) {
    return (StyleOf(Form) & (WS_THICKFRAME | WS_MAXIMIZEBOX)) == 0;
}

bool HasMaximizeButton(const TForm& Form) {
    return (StyleOf(Form) & (WS_SYSMENU | WS_MAXIMIZEBOX)) == (WS_SYSMENU | WS_MAXIMIZEBOX);
}

bool HasMinimizeButton(const TForm& Form) {
    return (StyleOf(Form) & (WS_SYSMENU | WS_MINIMIZEBOX)) == (WS_SYSMENU | WS_MINIMIZEBOX);
}

std::vector<TMessageBoxSeen>
AnswerMessageBoxes(const std::function<void()>& Action,
                   const std::function<void(const TMessageBoxSeen&)>& OnBox) {
    EnsureAnswerTimer();
    TAnswering State;
    State.OnBox = &OnBox;
    TAnswering* const Outer = std::exchange(Answering, &State);
    struct TRestore {
        TAnswering* Outer;
        ~TRestore() { Answering = Outer; }
    } Restore{Outer};
    Action();
    ProcessEvents();
    return std::move(State.Seen);
}

} // namespace zantel::testing

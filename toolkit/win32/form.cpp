// SPDX-License-Identifier: MIT
// The form on user32: a top-level window of our own class, laid out as a fixed dialog would be.
#include "win32_impl.h"

#include <algorithm>
#include <stdexcept>

namespace zantel {

namespace detail {

namespace {
// Zero until the class is registered; FormFromHandle compares window classes with it.
ATOM FormClass = 0;
}

// Registers once and then answers from FormClass. A failure leaves it zero, so the next form tries
// again.
bool RegisterFormClass() {
    if (FormClass) return true;
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof Class;
    Class.style = CS_DBLCLKS;
    Class.lpfnWndProc = &TForm::TImpl::WindowProc;
    Class.hInstance = ::GetModuleHandleW(nullptr);
    // The program's main icon when it carries one, else the system's default.
    Class.hIcon = ::LoadIconW(Class.hInstance, L"MAINICON");
    if (!Class.hIcon)
        Class.hIcon = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    Class.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    Class.hbrBackground = nullptr; // painted from the form's colour
    Class.lpszClassName = FormClassName;
    FormClass = ::RegisterClassExW(&Class);
    return FormClass != 0;
}

TForm::TImpl* FormFromHandle(HWND Window) {
    // The class test keeps foreign windows from being cast. GetClassLongPtrW returns 0 on failure,
    // which would equal an unregistered atom, so a zero FormClass is refused as well.
    if (!Window || ::GetClassLongPtrW(Window, GCW_ATOM) != FormClass || !FormClass) return nullptr;
    return reinterpret_cast<TForm::TImpl*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
}

} // namespace detail

TForm::TImpl::TImpl(TForm& Owner) : Form(Owner) {
    if (!detail::RegisterFormClass()) throw std::runtime_error("cannot register the form class");
    // The last argument reaches WindowProc in WM_NCCREATE, which ties the window to this object
    // before CreateWindowExW returns.
    Window = ::CreateWindowExW(0, detail::FormClassName, L"", Style(), CW_USEDEFAULT, CW_USEDEFAULT,
                               320, 240, nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    if (!Window) throw std::runtime_error("cannot create the form's window");
    // The 320 by 240 above includes the frame. The client size is read back because ApplyStyle
    // builds later frames around it.
    RECT Client{};
    ::GetClientRect(Window, &Client);
    ClientWidth = Client.right;
    ClientHeight = Client.bottom;
}

// With the slot cleared first, the messages of DestroyWindow go to DefWindowProcW and not into an
// object being destroyed, so WM_DESTROY posts no quit message on this path. The font goes after
// the window that uses it.
TForm::TImpl::~TImpl() {
    if (Window) {
        ::SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
        ::DestroyWindow(Window);
    }
    if (Font) ::DeleteObject(Font);
}

DWORD TForm::TImpl::Style() const {
    DWORD Result = WS_CAPTION | WS_CLIPCHILDREN;
    if (BorderStyle == TBorderStyle::bsSizeable) Result |= WS_THICKFRAME;
    // Windows shows the minimise and maximise boxes only beside a system menu, so without
    // biSystemMenu the other two icons are ignored.
    if (BorderIcons & biSystemMenu) {
        Result |= WS_SYSMENU;
        if (BorderIcons & biMinimize) Result |= WS_MINIMIZEBOX;
        if (BorderIcons & biMaximize) Result |= WS_MAXIMIZEBOX;
    }
    return Result;
}

// Changes the frame while keeping the stored client size. SWP_FRAMECHANGED is needed because
// user32 caches the frame and would not otherwise apply the new style.
void TForm::TImpl::ApplyStyle() {
    if (!Window) return;
    // Writing GWL_STYLE replaces all the bits, and Style() never includes WS_VISIBLE, so it is
    // carried over.
    const LONG_PTR Visible = ::GetWindowLongPtrW(Window, GWL_STYLE) & WS_VISIBLE;
    ::SetWindowLongPtrW(Window, GWL_STYLE, static_cast<LONG_PTR>(Style()) | Visible);
    // The rectangle grows outwards from the client area. With borders of 8 and a top of 31, a
    // client of 300 by 200 becomes (-8, -31, 308, 208), a window of 316 by 239.
    RECT Frame{0, 0, ClientWidth, ClientHeight};
    ::AdjustWindowRectEx(&Frame, Style(), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(Window, GWL_EXSTYLE)));
    ::SetWindowPos(Window, nullptr, 0, 0, Frame.right - Frame.left, Frame.bottom - Frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Stacks each control just behind the one before it. GetNextDlgTabItem walks the z-order, so this
// is what makes Tab follow TabList; call it after each change to the list's order.
void TForm::TImpl::ApplyTabOrder() {
    HWND After = HWND_TOP;
    for (TControl::TImpl* Control : TabList) {
        ::SetWindowPos(Control->Handle, After, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        After = Control->Handle;
    }
}

void TForm::TImpl::Center() {
    RECT WorkArea{};
    // If the work area cannot be read, the whole primary screen stands in for it.
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &WorkArea, 0)) {
        WorkArea = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    }
    RECT Frame{};
    ::GetWindowRect(Window, &Frame);
    const LONG Width = Frame.right - Frame.left;
    const LONG Height = Frame.bottom - Frame.top;
    // On a work area 1920 wide, a form of 400 starts at 760. One of 2000 would start at -40, so
    // the maximum below puts it at the left edge, and likewise at the top to keep the caption in
    // view.
    const LONG Left = WorkArea.left + (WorkArea.right - WorkArea.left - Width) / 2;
    const LONG Top = WorkArea.top + (WorkArea.bottom - WorkArea.top - Height) / 2;
    ::SetWindowPos(Window, nullptr, std::max(Left, WorkArea.left), std::max(Top, WorkArea.top), 0,
                   0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Looks through enabled, visible buttons in tab order; the first match wins. It sends the
// WM_COMMAND a real click would, so OnClick has run by the time this returns true.
bool TForm::TImpl::ClickAccessKey(wchar_t Key) {
    // CharUpperW takes a single character in place of a pointer when the high bits are zero, and
    // returns it the same way.
    const auto Upper = [](wchar_t C) {
        return static_cast<wchar_t>(reinterpret_cast<UINT_PTR>(
            ::CharUpperW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(C)))));
    };
    for (TControl::TImpl* Control : TabList) {
        if (!dynamic_cast<TButton*>(Control->Control) || !::IsWindowEnabled(Control->Handle) ||
            !::IsWindowVisible(Control->Handle))
            continue;
        const std::wstring Caption = detail::Utf8ToWide(detail::WindowText(Control->Handle));
        // Stops one short of the end, as a trailing "&" marks nothing. In "A&&B &C" the pair at 1
        // and 2 is skipped whole, and the "&" at 5 makes C the key.
        for (std::size_t I = 0; I + 1 < Caption.size(); ++I) {
            if (Caption[I] != L'&') continue;
            if (Caption[I + 1] != L'&' && Upper(Caption[I + 1]) == Upper(Key)) {
                ::SendMessageW(Window, WM_COMMAND, MAKEWPARAM(Control->Id, BN_CLICKED),
                               reinterpret_cast<LPARAM>(Control->Handle));
                return true;
            }
            ++I; // "&&" is a plain "&"
        }
    }
    return false;
}

void TForm::TImpl::FocusControl(TControl::TImpl* Control) {
    if (!Control || !Control->Handle) return;
    // Recorded before the call because focusing a control of an inactive form activates the form,
    // and its WM_ACTIVATE handler focuses SavedFocus: the earlier control would take the focus
    // back.
    SavedFocus = Control;
    ::SetFocus(Control->Handle);
}

// Gathers style changes into one posted message, so a wrap switched on and off again before it is
// handled rebuilds nothing. If posting fails, the pass runs at once.
void TForm::TImpl::PostStyleUpdate() {
    if (StyleUpdatePosted || !Window) return;
    StyleUpdatePosted = ::PostMessageW(Window, detail::WM_ZANTEL_APPLYSTYLES, 0, 0) != FALSE;
    if (!StyleUpdatePosted) ApplyPendingStyles();
}

void TForm::TImpl::ApplyPendingStyles() {
    // Cleared first, so that a change arriving during the pass can post another one.
    StyleUpdatePosted = false;
    for (TControl::TImpl* Control : TabList)
        Control->ApplyPendingStyle();
}

LRESULT CALLBACK TForm::TImpl::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    // Messages arrive while CreateWindowExW is still running, so the handle is stored here. Those
    // that come before WM_NCCREATE find an empty slot and get the default handling.
    if (Message == WM_NCCREATE) {
        auto* Create = reinterpret_cast<CREATESTRUCTW*>(LParam);
        auto* Self = static_cast<TImpl*>(Create->lpCreateParams);
        Self->Window = Window;
        ::SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Self));
    }
    if (auto* Self = reinterpret_cast<TImpl*>(::GetWindowLongPtrW(Window, GWLP_USERDATA)))
        return Self->OnMessage(Window, Message, WParam, LParam);
    return ::DefWindowProcW(Window, Message, WParam, LParam);
}

// A case that returns has dealt with the message; one that breaks goes on to DefWindowProcW.
LRESULT TForm::TImpl::OnMessage(HWND Native, UINT Message, WPARAM WParam, LPARAM LParam) {
    switch (Message) {
    case WM_COMMAND:
        // LParam is the control's window, and is zero when the command comes from a menu or
        // accelerator.
        if (HIWORD(WParam) == EN_CHANGE && LParam) {
            // A wrap switch left out because no line was wide may be due now.
            if (auto* Memo = dynamic_cast<TMemoImpl*>(
                    detail::ControlFromHandle(reinterpret_cast<HWND>(LParam)));
                Memo && Memo->ShownWrap != Memo->WordWrap)
                PostStyleUpdate();
            return 0;
        }
        if (HIWORD(WParam) == BN_CLICKED && LParam) {
            TControl::TImpl* Control = detail::ControlFromHandle(reinterpret_cast<HWND>(LParam));
            if (auto* Button = Control ? dynamic_cast<TButton*>(Control->Control) : nullptr) {
                // A copy: the handler may replace the button's OnClick while it runs. An
                // exception cannot travel through user32's frames: it is handled here.
                if (const TNotifyEvent OnClick = Button->OnClick) {
                    try {
                        OnClick();
                    } catch (...) {
                        if (Application) Application->HandleException(std::current_exception());
                    }
                }
            }
            return 0;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(WParam) == WA_INACTIVE) {
            // The focus is still on the control being left, so it can be remembered for the next
            // activation. The form test keeps out a control that belongs to another form.
            if (TControl::TImpl* Control = detail::ControlFromHandle(::GetFocus());
                Control && &Control->Form == &Form)
                SavedFocus = Control;
        } else if (!HIWORD(WParam)) { // not minimised
            // The default handling would put the focus on the form's own window, where typing
            // reaches no control.
            FocusControl(SavedFocus ? SavedFocus : (TabList.empty() ? nullptr : TabList[0]));
        }
        return 0;
    case WM_SETFOCUS:
        FocusControl(SavedFocus ? SavedFocus : (TabList.empty() ? nullptr : TabList[0]));
        return 0;
    // With LParam set, WParam is the window to focus; otherwise a nonzero WParam means the
    // previous control and zero the next. Going through FocusControl keeps SavedFocus current.
    case WM_NEXTDLGCTL: {
        // Sent by IsDialogMessage for Tab, and by a multi-line EDIT that takes a Tab itself.
        HWND Next = LParam ? reinterpret_cast<HWND>(WParam)
                           : ::GetNextDlgTabItem(Native, ::GetFocus(), WParam != 0);
        if (TControl::TImpl* Control = detail::ControlFromHandle(Next)) FocusControl(Control);
        return 0;
    }
    // The class has no background brush, so the form erases itself, and 1 reports that as done.
    // The brush belongs to the system and must not be deleted.
    case WM_ERASEBKGND: {
        RECT Client{};
        ::GetClientRect(Native, &Client);
        const int Index = Color == TColor::clWindow ? COLOR_WINDOW : COLOR_BTNFACE;
        ::FillRect(reinterpret_cast<HDC>(WParam), &Client, ::GetSysColorBrush(Index));
        return 1;
    }
    case detail::WM_ZANTEL_APPLYSTYLES:
        ApplyPendingStyles();
        return 0;
    case WM_DESTROY:
        // Only the main form's window ends the message loop; another form can close without
        // stopping the program.
        if (Application && Application->MainForm() == &Form) ::PostQuitMessage(0);
        return 0;
    // The last message a window gets. Clearing Window keeps the destructor from destroying it
    // again and sends the TForm methods to their windowless paths.
    case WM_NCDESTROY:
        Window = nullptr;
        SavedFocus = nullptr;
        break;
    default:
        break;
    }
    // Uses Native, since Window is already null after WM_NCDESTROY.
    return ::DefWindowProcW(Native, Message, WParam, LParam);
}

TForm::TForm() : FImpl(std::make_unique<TImpl>(*this)) {}

TForm::~TForm() = default;

void TForm::SetCaption(std::string_view Caption) {
    if (FImpl->Window) ::SetWindowTextW(FImpl->Window, detail::Utf8ToWide(Caption).c_str());
}

std::string TForm::Caption() const {
    return FImpl->Window ? detail::WindowText(FImpl->Window) : std::string();
}

void TForm::SetLeftTop(int Left, int Top) {
    if (FImpl->Window)
        ::SetWindowPos(FImpl->Window, nullptr, Left, Top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetClientSize(int Width, int Height) {
    // Stored before ApplyStyle, which takes the size from these fields.
    FImpl->ClientWidth = Width;
    FImpl->ClientHeight = Height;
    FImpl->ApplyStyle();
}

// Prefers the live size, which follows a resize by the user; the stored one serves once the window
// is gone.
int TForm::ClientWidth() const {
    RECT Client{};
    if (FImpl->Window && ::GetClientRect(FImpl->Window, &Client)) return Client.right;
    return FImpl->ClientWidth;
}

int TForm::ClientHeight() const {
    RECT Client{};
    if (FImpl->Window && ::GetClientRect(FImpl->Window, &Client)) return Client.bottom;
    return FImpl->ClientHeight;
}

void TForm::SetBorderStyle(TBorderStyle BorderStyle) {
    FImpl->BorderStyle = BorderStyle;
    FImpl->ApplyStyle();
}

TBorderStyle TForm::BorderStyle() const {
    return FImpl->BorderStyle;
}

void TForm::SetBorderIcons(TBorderIcons BorderIcons) {
    FImpl->BorderIcons = BorderIcons;
    FImpl->ApplyStyle();
}

TBorderIcons TForm::BorderIcons() const {
    return FImpl->BorderIcons;
}

// Only recorded: Show reads it, so a form already on screen does not move.
void TForm::SetPosition(TPosition Position) {
    FImpl->Position = Position;
}

void TForm::SetColor(TColor Color) {
    FImpl->Color = Color;
    // TRUE asks for an erase, and WM_ERASEBKGND is where the colour is used.
    if (FImpl->Window) ::InvalidateRect(FImpl->Window, nullptr, TRUE);
}

void TForm::SetFont(std::string_view Name, int Height) {
    // "MS Sans Serif" is a bitmap font; the logical dialog font maps to its scalable successor.
    const std::wstring Face =
        Name == "MS Sans Serif" ? std::wstring(L"MS Shell Dlg") : detail::Utf8ToWide(Name);
    // A negative height asks for the character height without internal leading, where a positive
    // one would mean the whole cell. A Height of 11 is passed as -11.
    HFONT Font = ::CreateFontW(-Height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, Face.c_str());
    // On failure the form and its controls keep the font they have.
    if (!Font) return;
    if (FImpl->Window)
        ::SendMessageW(FImpl->Window, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    for (TControl::TImpl* Control : FImpl->TabList)
        ::SendMessageW(Control->Handle, WM_SETFONT, reinterpret_cast<WPARAM>(Font), TRUE);
    // WM_SETFONT does not hand over ownership, so the old font is deleted here, and only after the
    // windows above have been given the new one.
    if (FImpl->Font) ::DeleteObject(FImpl->Font);
    FImpl->Font = Font;
}

// Centres before showing, so the form does not jump, and does so at each call. The focus goes to
// the first control in tab order, whatever was focused before.
void TForm::Show() {
    if (!FImpl->Window) return;
    if (FImpl->Position == TPosition::poDesktopCenter) FImpl->Center();
    ::ShowWindow(FImpl->Window, SW_SHOWNORMAL);
    ::SetForegroundWindow(FImpl->Window);
    ::UpdateWindow(FImpl->Window);
    FImpl->FocusControl(FImpl->TabList.empty() ? nullptr : FImpl->TabList.front());
}

// Sent rather than posted: the default handling destroys the window before this returns, while the
// TForm object lives on.
void TForm::Close() {
    if (FImpl->Window) ::SendMessageW(FImpl->Window, WM_CLOSE, 0, 0);
}

// False once the window is gone, and also while a message box owned by the form is open.
bool TForm::Enabled() const {
    return FImpl->Window && ::IsWindowEnabled(FImpl->Window);
}

} // namespace zantel

// SPDX-License-Identifier: MIT
// The user32 backend's native objects behind the neutral toolkit classes, shared by its files.
#pragma once

#include <windows.h>

#include "toolkit.h"

#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace zantel {

// A child window of a form. The control's HWND carries a pointer to this object in
// GWLP_USERDATA, so that the form can find the control behind a notification.
struct TControl::TImpl {
    explicit TImpl(TForm& Owner);
    TImpl(const TImpl&) = delete;
    TImpl& operator=(const TImpl&) = delete;
    virtual ~TImpl();

    // Creates the native window; the owner's font, and the tab order as the z-order.
    void Create(const wchar_t* ClassName, DWORD Style, DWORD ExStyle);
    // Swaps in a new native window made with Style, keeping bounds, font, text and focus.
    void Recreate(DWORD Style);
    // Applies a style change that was deferred to the message loop.
    virtual void ApplyPendingStyle() {}

    TForm& Form;
    TControl* Control = nullptr; // set by the control's constructor, once it is built
    HWND Handle = nullptr;
    int Id = 0;
};

// A top-level window of the application's own window class.
struct TForm::TImpl {
    explicit TImpl(TForm& Owner);
    TImpl(const TImpl&) = delete;
    TImpl& operator=(const TImpl&) = delete;
    ~TImpl();

    DWORD Style() const;
    // Applies the style bits and keeps the client area at its size.
    void ApplyStyle();
    // Re-establishes the z-order of the controls from the tab order.
    void ApplyTabOrder();
    void Center();
    // Clicks the enabled button whose caption marks Key with "&", leaving the focus where it
    // is (the dialog manager would move it to the button); false when no button has it.
    bool ClickAccessKey(wchar_t Key);
    void FocusControl(TControl::TImpl* Control);
    // Requests a deferred ApplyPendingStyles through the message queue, once.
    void PostStyleUpdate();
    void ApplyPendingStyles();

    static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
    LRESULT OnMessage(HWND Native, UINT Message, WPARAM WParam, LPARAM LParam);

    TForm& Form;
    HWND Window = nullptr;
    TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition Position = TPosition::poDesigned;
    TColor Color = TColor::clBtnFace;
    int ClientWidth = 0;
    int ClientHeight = 0;
    HFONT Font = nullptr;
    bool StyleUpdatePosted = false;
    // The controls in tab order; a control's tab order is its index here.
    std::vector<TControl::TImpl*> TabList;
    // The control that had the focus when the form was last deactivated.
    TControl::TImpl* SavedFocus = nullptr;
    int NextId = 100;
};

// The multi-line EDIT behind a TMemo. An EDIT control takes its word wrap and scroll bars
// from its creation style only, so a change re-creates the native window. A word-wrap change
// is deferred to the message loop: switched off and on again within one command (as for
// every read of the input box) it costs nothing, and while a modal box runs its own loop the
// box sees the memo as it was switched. When no line is wider than the box, wrapped and
// unwrapped look the same and the switch is left out until an edit makes a line that wide.
struct TMemoImpl final : TControl::TImpl {
    using TControl::TImpl::TImpl;
    DWORD MemoStyle(bool Wrap) const;
    void ApplyPendingStyle() override;
    // A new native window with the given wrap, keeping text, selection and scroll position.
    void Rebuild(bool Wrap);
    // A new native window with the wrap as set, for a text about to be replaced.
    void RebuildEmpty();
    // Whether some line is too wide for the box, and so wraps when wrapping is on.
    bool AnyLineWiderThanBox() const;

    TScrollStyle ScrollBars = TScrollStyle::ssNone;
    bool WordWrap = true;  // as set
    bool ShownWrap = true; // as the native window has it
};

struct TApplication::TImpl {
    std::string Title;
};

namespace detail {

inline constexpr const wchar_t* FormClassName = L"TZantelForm";
// Posted to a form to apply control styles that need a new native window (see TMemo).
inline constexpr UINT WM_ZANTEL_APPLYSTYLES = WM_APP + 1;

// Registers the form's window class once; false when Windows refuses it.
bool RegisterFormClass();

std::wstring Utf8ToWide(std::string_view Text);
std::string WideToUtf8(std::wstring_view Text);
// Text for an EDIT control: "\n" becomes "\r\n" (an existing "\r\n" stays as it is).
std::wstring ToWindowsLines(std::string_view Text);
// Text from a window as UTF-8, "\r\n" as "\n".
std::string WindowText(HWND Window);

// The control whose native window is Window, or nullptr.
TControl::TImpl* ControlFromHandle(HWND Window);
// The form whose native window is Window, or nullptr.
TForm::TImpl* FormFromHandle(HWND Window);

// Runs a callback of the test driver's from a window procedure: an exception cannot travel
// through user32's frames, so it is kept and rethrown by the driver (RethrowPending).
template <class F> void Guarded(F&& Handler) noexcept;
void KeepException(std::exception_ptr Exception) noexcept;
void RethrowPending();

// Handles one message as the main loop does: dialog keys (Tab, access keys) for our forms.
void DispatchOne(MSG& Message);

template <class F> void Guarded(F&& Handler) noexcept {
    try {
        Handler();
    } catch (...) {
        KeepException(std::current_exception());
    }
}

} // namespace detail
} // namespace zantel

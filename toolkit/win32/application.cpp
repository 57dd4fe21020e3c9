// SPDX-License-Identifier: MIT
// The application object and the message loop on user32, and the backend's shared helpers.
#include "win32_impl.h"

#include <stdexcept>

namespace zantel {

namespace detail {

namespace {
std::exception_ptr PendingException;
}

std::wstring Utf8ToWide(std::string_view Text) {
    if (Text.empty()) return {};
    const int Size = static_cast<int>(Text.size());
    const int Length = ::MultiByteToWideChar(CP_UTF8, 0, Text.data(), Size, nullptr, 0);
    std::wstring Result(static_cast<std::size_t>(Length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, Text.data(), Size, Result.data(), Length);
    return Result;
}

std::string WideToUtf8(std::wstring_view Text) {
    if (Text.empty()) return {};
    const int Size = static_cast<int>(Text.size());
    const int Length =
        ::WideCharToMultiByte(CP_UTF8, 0, Text.data(), Size, nullptr, 0, nullptr, nullptr);
    std::string Result(static_cast<std::size_t>(Length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, Text.data(), Size, Result.data(), Length, nullptr, nullptr);
    return Result;
}

std::wstring ToWindowsLines(std::string_view Text) {
    std::string Lines;
    Lines.reserve(Text.size() + Text.size() / 16);
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == '\n' && (I == 0 || Text[I - 1] != '\r')) Lines += '\r';
        Lines += Text[I];
    }
    return Utf8ToWide(Lines);
}

std::string WindowText(HWND Window) {
    const int Length = ::GetWindowTextLengthW(Window);
    if (Length <= 0) return {};
    std::wstring Buffer(static_cast<std::size_t>(Length) + 1, L'\0');
    const int Got = ::GetWindowTextW(Window, Buffer.data(), Length + 1);
    Buffer.resize(static_cast<std::size_t>(Got > 0 ? Got : 0));
    std::string Text = WideToUtf8(Buffer);
    // "\r\n" as "\n", in place.
    std::size_t Out = 0;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') continue;
        Text[Out++] = Text[I];
    }
    Text.resize(Out);
    return Text;
}

void KeepException(std::exception_ptr Exception) noexcept {
    if (!PendingException) PendingException = std::move(Exception);
}

void RethrowPending() {
    if (PendingException) std::rethrow_exception(std::exchange(PendingException, nullptr));
}

void DispatchOne(MSG& Message) {
    // Ctrl+A selects the whole text of a memo, which the multi-line EDIT does not do itself.
    if (Message.message == WM_KEYDOWN && Message.wParam == 'A' && ::GetKeyState(VK_CONTROL) < 0 &&
        ::GetKeyState(VK_MENU) >= 0) {
        if (TControl::TImpl* Control = ControlFromHandle(Message.hwnd);
            Control && dynamic_cast<TMemo*>(Control->Control)) {
            ::SendMessageW(Message.hwnd, EM_SETSEL, 0, -1);
            return;
        }
    }
    // Tab, Shift+Tab and the access keys work on every form as in a dialog box.
    if (HWND Root = ::GetAncestor(Message.hwnd, GA_ROOT)) {
        if (TForm::TImpl* Form = FormFromHandle(Root)) {
            // Tab and Shift+Tab move the focus by the form's tab order here: IsDialogMessage
            // would, on a window that is not a dialog box, also select the whole text of the
            // box it moves into (reading it all first), and the original memo selects nothing.
            if (Message.message == WM_KEYDOWN && Message.wParam == VK_TAB &&
                ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_MENU) >= 0) {
                ::SendMessageW(Root, WM_NEXTDLGCTL, ::GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
                return;
            }
            if (Message.message == WM_SYSCHAR &&
                Form->ClickAccessKey(static_cast<wchar_t>(Message.wParam)))
                return;
            if (::IsDialogMessageW(Root, &Message)) return;
        }
    }
    ::TranslateMessage(&Message);
    ::DispatchMessageW(&Message);
}

} // namespace detail

TApplication::TApplication(int& /*Argc*/, char** /*Argv*/) : FImpl(std::make_unique<TImpl>()) {
    if (Application) throw std::logic_error("only one TApplication may exist");
    Application = this;
}

TApplication::~TApplication() {
    FForms.clear();
    Application = nullptr;
}

bool TApplication::Initialize() {
    if (!detail::RegisterFormClass()) {
        TStartFailure Failure;
        Failure.Kind = TStartFailure::SystemRefused;
        Failure.Code = ::GetLastError();
        if (OnStartFailure) OnStartFailure(Failure);
        return false;
    }
    return true;
}

void TApplication::SetTitle(std::string_view Title) {
    FImpl->Title = Title;
}

std::string TApplication::Title() const {
    return FImpl->Title;
}

int TApplication::Run() {
    if (TForm* Main = MainForm()) Main->Show();
    MSG Message{};
    for (;;) {
        if (!::PeekMessageW(&Message, nullptr, 0, 0, PM_NOREMOVE) && OnIdle) {
            try {
                OnIdle();
            } catch (...) {
                HandleException(std::current_exception());
            }
        }
        const BOOL Got = ::GetMessageW(&Message, nullptr, 0, 0);
        if (Got == 0) break;
        if (Got == -1) return 1;
        detail::DispatchOne(Message);
    }
    return static_cast<int>(Message.wParam);
}

} // namespace zantel

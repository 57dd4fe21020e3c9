// SPDX-License-Identifier: MIT
// The message box: user32's own MessageBoxA, owned by the form so that the form is disabled
// while it is open.
#include "win32_impl.h"

#include <algorithm>
#include <cstring>

namespace zantel {

int MessageBoxA(TForm* Owner, const char* Text, const char* Caption, unsigned Type) {
    HWND OwnerWindow = Owner ? Owner->Impl().Window : nullptr;
    const auto IsAscii = [](const char* S) {
        return !S || std::all_of(S, S + std::strlen(S),
                                 [](char C) { return static_cast<unsigned char>(C) < 0x80; });
    };
    // ASCII reads the same in every ANSI code page; other UTF-8 text goes the wide way.
    if (IsAscii(Text) && IsAscii(Caption)) return ::MessageBoxA(OwnerWindow, Text, Caption, Type);
    return ::MessageBoxW(OwnerWindow, detail::Utf8ToWide(Text ? Text : "").c_str(),
                         detail::Utf8ToWide(Caption ? Caption : "").c_str(), Type);
}

} // namespace zantel

// SPDX-License-Identifier: MIT
// TButton on user32: a BUTTON push button; its "&" access key works through the dialog keys.
#include "win32_impl.h"

namespace zantel {

TButton::TButton(TForm& Owner) : TControl(Owner, std::make_unique<TControl::TImpl>(Owner)) {
    Impl().Control = this;
    Impl().Create(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0);
}

void TButton::SetCaption(std::string_view Caption) {
    ::SetWindowTextW(Impl().Handle, detail::Utf8ToWide(Caption).c_str());
}

std::string TButton::Caption() const {
    return detail::WindowText(Impl().Handle);
}

} // namespace zantel

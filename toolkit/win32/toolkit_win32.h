// SPDX-License-Identifier: MIT
// The native windows behind the toolkit's objects, for Windows-only code and its tests.
#pragma once

#include "toolkit.h"

#include <windows.h>

namespace zantel::win32 {

// The control's current native window; a memo gets a new one when its word wrap changes.
HWND Handle(const TControl& Control);
// The form's native window, or nullptr once it is destroyed.
HWND Handle(const TForm& Form);

} // namespace zantel::win32

// SPDX-License-Identifier: MIT
// What every backend shares: the one application object, and its rule for a failed handler.
#include "toolkit.h"

namespace zantel {

TApplication* Application = nullptr;

void TApplication::HandleException(std::exception_ptr Exception) noexcept {
    try {
        if (OnException) {
            OnException(Exception);
            return;
        }
        std::string Text;
        try {
            std::rethrow_exception(Exception);
        } catch (const std::exception& Error) {
            Text = Error.what();
        } catch (...) {
        }
        MessageBoxA(MainForm(), Text.c_str(), Title().c_str(), MB_ICONERROR);
    } catch (...) {
        // Nothing is left to report with (memory, say): the window goes on as it is.
    }
}

} // namespace zantel

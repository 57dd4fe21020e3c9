// SPDX-License-Identifier: MIT
// MessageBoxA in the page: a modal <dialog> over the whole page. The call waits for OK: the
// command that opened the box is suspended with its stack kept (Asyncify) while the page goes
// on with its events, and resumes where it was once the box is answered.
#include "web_impl.h"

#include <emscripten.h>

namespace zantel {

namespace {

// clang-format off
EM_ASYNC_JS(int, ShowMessageBox, (const char* Text, const char* Caption, unsigned Type), {
    return await Zantel.MessageBox(UTF8ToString(Text), UTF8ToString(Caption), Type);
});
// clang-format on

} // namespace

// With or without an owner the box is modal to the whole page: the page is the one window.
int MessageBoxA(TForm*, const char* Text, const char* Caption, unsigned Type) {
    return ShowMessageBox(Text ? Text : "", Caption ? Caption : "Error", Type);
}

} // namespace zantel

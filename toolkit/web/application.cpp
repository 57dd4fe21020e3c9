// SPDX-License-Identifier: MIT
// TApplication in the page: the browser is the window system and its event loop the message
// loop, so Run shows the main form and hands the program over to the page's events.
#include "web_impl.h"

#include <emscripten.h>

namespace zantel {

namespace {

// clang-format off
EM_JS(void, SetDocumentTitle, (const char* Title), {
    document.title = UTF8ToString(Title);
});
// clang-format on

} // namespace

TApplication::TApplication(int&, char**) : FImpl(std::make_unique<TImpl>()) {
    Application = this;
}

TApplication::~TApplication() {
    FForms.clear();
    if (Application == this) Application = nullptr;
}

// The page is there once the program runs.
bool TApplication::Initialize() {
    return true;
}

void TApplication::SetTitle(std::string_view Title) {
    FImpl->Title = Title;
    SetDocumentTitle(FImpl->Title.c_str());
}

std::string TApplication::Title() const {
    return FImpl->Title;
}

// Returns to the page without unwinding: the application and its forms, main's own, live on
// for the page's events as long as the page is open.
int TApplication::Run() {
    if (TForm* Form = MainForm()) Form->Show();
    emscripten_exit_with_live_runtime();
    return 0;
}

} // namespace zantel

// SPDX-License-Identifier: MIT
// TButton in the page: a <button>; "&" in the caption underlines its access key, which the
// form's keys (Alt with the letter) click.
#include "web_impl.h"

#include <emscripten.h>

#include <exception>

namespace zantel {

// The page's click on a button, keyboard or mouse: the button's OnClick, on the page's thread.
// An exception it throws goes to the application, as on the other backends.
extern "C" EMSCRIPTEN_KEEPALIVE void zantel_button_click(TButton* Button) {
    try {
        // A copy: the handler may replace the button's OnClick while it runs.
        if (const TNotifyEvent Handler = Button->OnClick) Handler();
    } catch (...) {
        if (Application) Application->HandleException(std::current_exception());
    }
    if (Application && Application->OnIdle) Application->OnIdle();
}

namespace {

// clang-format off
EM_JS(int, NewButton, (int Client, TButton* Button), {
    const Element = document.createElement("button");
    Element.type = "button";
    Element.addEventListener("click", () => {
        if (!Zantel.Modal) _zantel_button_click(Button);
    });
    Zantel.Elements[Client].append(Element);
    return Zantel.Add(Element);
});

EM_JS(void, SetButtonCaption, (int Element, const char* Caption), {
    Zantel.SetCaption(Zantel.Elements[Element], UTF8ToString(Caption));
});
// clang-format on

struct TButtonImpl final : TControl::TImpl {
    using TControl::TImpl::TImpl;
    std::string Caption; // as given, "&" included
};

TButtonImpl& ButtonOf(const TButton& Button) {
    return static_cast<TButtonImpl&>(Button.Impl());
}

} // namespace

TButton::TButton(TForm& Owner)
    : TControl(Owner, std::make_unique<TButtonImpl>(NewButton(Owner.Impl().Client, this))) {}

void TButton::SetCaption(std::string_view Caption) {
    ButtonOf(*this).Caption = Caption;
    SetButtonCaption(Impl().Element, ButtonOf(*this).Caption.c_str());
}

std::string TButton::Caption() const {
    return ButtonOf(*this).Caption;
}

} // namespace zantel

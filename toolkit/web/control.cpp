// SPDX-License-Identifier: MIT
// What every control shares in the page: its element, placed in the form's client area, its
// tab order and focus.
#include "web_impl.h"

#include <emscripten.h>

#include <cstdlib>

namespace zantel {

namespace {

// clang-format off
EM_JS(void, PlaceElement, (int Element, int Left, int Top, int Width, int Height), {
    const Style = Zantel.Elements[Element].style;
    Style.left = Left + "px";
    Style.top = Top + "px";
    Style.width = Width + "px";
    Style.height = Height + "px";
});

// Tab order N is the element's tabindex N + 1: 0 and below would leave it to the page's order.
EM_JS(void, SetTabIndex, (int Element, int TabOrder), {
    Zantel.Elements[Element].tabIndex = TabOrder + 1;
});

EM_JS(void, FocusElement, (int Element), {
    Zantel.Elements[Element].focus();
});

EM_JS(int, IsFocused, (int Element), {
    return document.activeElement === Zantel.Elements[Element] ? 1 : 0;
});

EM_JS(void, DropElement, (int Element), {
    Zantel.Drop(Element);
});
// clang-format on

} // namespace

namespace detail {

std::string TakeHeapText(char* Text, unsigned Length) {
    std::string Result;
    try {
        Result.assign(Text, Length);
    } catch (...) {
        std::free(Text);
        throw;
    }
    std::free(Text);
    return Result;
}

} // namespace detail

TControl::TImpl::~TImpl() {
    DropElement(Element);
}

TControl::TControl(TForm& Owner, std::unique_ptr<TImpl> Impl)
    : FOwner(Owner), FImpl(std::move(Impl)) {
    Owner.FControls.push_back(this);
    // Until told otherwise, controls take the focus in the order they were created.
    SetTabOrder(static_cast<int>(Owner.FControls.size()) - 1);
}

TControl::~TControl() = default;

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
    FImpl->Left = Left;
    FImpl->Top = Top;
    FImpl->Width = Width;
    FImpl->Height = Height;
    PlaceElement(FImpl->Element, Left, Top, Width, Height);
}

int TControl::Left() const {
    return FImpl->Left;
}
int TControl::Top() const {
    return FImpl->Top;
}
int TControl::Width() const {
    return FImpl->Width;
}
int TControl::Height() const {
    return FImpl->Height;
}

void TControl::SetTabOrder(int TabOrder) {
    FImpl->TabOrder = TabOrder;
    SetTabIndex(FImpl->Element, TabOrder);
}

int TControl::TabOrder() const {
    return FImpl->TabOrder;
}

void TControl::SetFocus() {
    FocusElement(FImpl->Element);
}

bool TControl::Focused() const {
    return IsFocused(FImpl->Element) != 0;
}

} // namespace zantel

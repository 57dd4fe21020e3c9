// SPDX-License-Identifier: MIT
// TControl on Qt: a child widget of the form's widget.
#include "qt_impl.h"

namespace zantel {

TControl::TImpl::~TImpl() {
    delete Widget.data();
}

// Defined with the backend, where the native side is a complete type: the member that owns
// it must be destroyable should registration fail.
TControl::TControl(TForm& Owner, std::unique_ptr<TImpl> Impl)
    : FOwner(Owner), FImpl(std::move(Impl)) {
    Owner.FControls.push_back(this);
}

TControl::~TControl() = default;

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
    FImpl->Widget->setGeometry(Left, Top, Width, Height);
}

int TControl::Left() const {
    return FImpl->Widget->x();
}
int TControl::Top() const {
    return FImpl->Widget->y();
}
int TControl::Width() const {
    return FImpl->Widget->width();
}
int TControl::Height() const {
    return FImpl->Widget->height();
}

void TControl::SetTabOrder(int TabOrder) {
    FImpl->TabOrder = TabOrder;
    FOwner.Impl().ApplyTabOrder(FOwner.Controls());
}

int TControl::TabOrder() const {
    return FImpl->TabOrder;
}

void TControl::SetFocus() {
    FImpl->Widget->setFocus(Qt::OtherFocusReason);
}

bool TControl::Focused() const {
    return FImpl->Widget->hasFocus();
}

} // namespace zantel

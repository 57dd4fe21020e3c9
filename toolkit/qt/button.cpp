// SPDX-License-Identifier: MIT
// TButton on Qt: a QPushButton; "&" in the caption gives its Alt access key.
#include "qt_impl.h"

#include <QPushButton>

namespace zantel {

namespace {

QPushButton* NewButtonWidget(TForm& Owner) {
    auto* Button = new QPushButton(Owner.Impl().Widget.get());
    Button->setAutoDefault(false);
    return Button;
}

QPushButton& PushButton(const TButton& Button) {
    return static_cast<QPushButton&>(*Button.Impl().Widget);
}

} // namespace

TButton::TButton(TForm& Owner)
    : TControl(Owner, std::make_unique<TControl::TImpl>(NewButtonWidget(Owner))) {
    // Until told otherwise, controls take the focus in the order they were created.
    Impl().TabOrder = static_cast<int>(Owner.Controls().size()) - 1;
    QObject::connect(&PushButton(*this), &QPushButton::clicked, [this] {
        // An exception must not travel through Qt's event handling (Qt then aborts).
        try {
            // A copy: the handler may replace the button's OnClick while it runs.
            if (const TNotifyEvent Handler = OnClick) Handler();
        } catch (...) {
            if (Application) Application->HandleException(std::current_exception());
        }
    });
}

void TButton::SetCaption(std::string_view Caption) {
    PushButton(*this).setText(detail::ToQString(Caption));
}

std::string TButton::Caption() const {
    return detail::ToStdString(PushButton(*this).text());
}

} // namespace zantel

// SPDX-License-Identifier: MIT
// The Qt side of the window layer: the native object behind each neutral class, and the text
// conversions between the layer's UTF-8 and Qt's UTF-16. Only the Qt backend includes this.
#pragma once

#include "toolkit.h"

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <string_view>

namespace zantel {

namespace detail {

inline QString ToQString(std::string_view Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

inline std::string ToStdString(const QString& Text) {
    const QByteArray Utf8 = Text.toUtf8();
    return std::string(Utf8.constData(), static_cast<std::size_t>(Utf8.size()));
}

// The top-level widget of a form; knows its form so that a box or a test can find it.
class TFormWidget final : public QWidget {
public:
    explicit TFormWidget(TForm& Form);
    TForm& Form;

    // Places the frame (title bar and border included) in the centre of the work area, and
    // again once the window manager has framed the window and its frame's size is known.
    void CentreFrame();

protected:
    bool event(QEvent* Event) override;

private:
    bool CentrePending = false;
    QSize CentredFrame;
};

// The form that a widget belongs to, or nullptr when it is no form's.
TForm* FormOfWidget(QWidget* Widget);

// True while a modal window other than Window itself keeps Window from taking input.
bool IsBlockedByModal(const QWidget* Window);

} // namespace detail

struct TControl::TImpl {
    explicit TImpl(QWidget* NativeWidget) : Widget(NativeWidget) {}
    virtual ~TImpl();
    TImpl(const TImpl&) = delete;
    TImpl& operator=(const TImpl&) = delete;

    QPointer<QWidget> Widget; // a child of the form's widget, which may delete it first
    int TabOrder = -1;
};

struct TForm::TImpl {
    std::unique_ptr<detail::TFormWidget> Widget;
    int ClientWidth = 0;
    int ClientHeight = 0;
    int Left = 0;
    int Top = 0;
    TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition Position = TPosition::poDesigned;

    // Applies size, border and title-bar buttons together: each depends on the others.
    void ApplyFrame();
    // Chains the controls' focus order by their tab order.
    void ApplyTabOrder(const std::vector<TControl*>& Controls);
};

struct TApplication::TImpl {
    TImpl(int& ArgcRef, char** ArgvRef) : Argc(ArgcRef), Argv(ArgvRef) {}
    int& Argc;
    char** Argv;
    std::unique_ptr<QApplication> App;
    std::string Title;
};

} // namespace zantel

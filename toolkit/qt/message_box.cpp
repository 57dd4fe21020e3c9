// SPDX-License-Identifier: MIT
// MessageBoxA on Qt: a QMessageBox, modal to its owner form or, without one, to the application.
#include "qt_impl.h"

#include <QMessageBox>
#include <QTimer>
#include <QWindow>

namespace zantel {

namespace {

QMessageBox::Icon IconOf(unsigned Type) {
    switch (Type & 0xF0) {
    case 0x10:
        return QMessageBox::Critical;
    case 0x20:
        return QMessageBox::Question;
    case 0x30:
        return QMessageBox::Warning;
    case 0x40:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int MessageBoxA(TForm* Owner, const char* Text, const char* Caption, unsigned Type) {
    QWidget* Parent = Owner ? Owner->Impl().Widget.get() : nullptr;
    QMessageBox Box(IconOf(Type), QString::fromUtf8(Caption ? Caption : "Error"),
                    QString::fromUtf8(Text ? Text : ""), QMessageBox::Ok, Parent);
    Box.setTextFormat(Qt::PlainText); // the text is shown as it is, never as markup
    Box.setWindowModality(Parent ? Qt::WindowModal : Qt::ApplicationModal);
    // The window that was active gets the keyboard back, so that its access keys work at once,
    // whether or not the window system hands it back by itself.
    const QPointer<QWidget> Previous = QApplication::activeWindow();
    // A click on a window the box blocks makes that window active under most window managers,
    // and its keys then go nowhere. As on Windows, the keyboard goes back to the box.
    const QMetaObject::Connection KeepFocus = QObject::connect(
        qGuiApp, &QGuiApplication::focusWindowChanged, &Box, [&Box](QWindow* Focused) {
            QWindow* Mine = Box.windowHandle();
            if (!Focused || !Mine || Focused == Mine || !Box.isVisible()) return;
            bool Blocked = Box.windowModality() == Qt::ApplicationModal;
            for (const QWindow* Up = Mine->transientParent(); Up && !Blocked;
                 Up = Up->transientParent())
                Blocked = Up == Focused;
            if (Blocked)
                QTimer::singleShot(0, &Box, [&Box] {
                    if (Box.isVisible()) Box.activateWindow();
                });
        });
    Box.exec();
    QObject::disconnect(KeepFocus);
    if (QWidget* Back = Previous ? Previous.data() : Parent) Back->activateWindow();
    return IDOK;
}

} // namespace zantel

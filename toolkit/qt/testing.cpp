// SPDX-License-Identifier: MIT
// The test driver on Qt: input goes in through the window system's entry points
// (QWindowSystemInterface by way of QTest's window overloads), so that shortcuts, focus and
// modal blocking apply exactly as they do to a person's key presses and clicks.
#include "toolkit_testing.h"

#include "qt_impl.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace zantel::testing {

namespace {

// Looks at every widget of the process, in whatever window, so a button held down in a message box
// counts as much as one on the form.
bool AnyButtonDown() {
    const QWidgetList Widgets = QApplication::allWidgets();
    return std::any_of(Widgets.begin(), Widgets.end(), [](QWidget* Widget) {
        auto* Button = qobject_cast<QAbstractButton*>(Widget);
        return Button && Button->isDown();
    });
}

// Runs an event loop instead of sleeping: the timer that lets a pressed button up again fires only
// while events are handled, so a plain sleep would leave ProcessEvents waiting for nothing.
void WaitMilliseconds(int Milliseconds) {
    QEventLoop Loop;
    QTimer::singleShot(Milliseconds, &Loop, &QEventLoop::quit);
    Loop.exec();
}

// Where a key press goes: the window with the keyboard focus, else the top modal box, else the
// active window.
QWindow* KeyWindow() {
    if (QWindow* Window = QGuiApplication::focusWindow()) return Window;
    if (QWidget* Modal = QApplication::activeModalWidget()) return Modal->windowHandle();
    if (QWidget* Active = QApplication::activeWindow()) return Active->windowHandle();
    return nullptr;
}

// The target window is looked up for each key, so when one key moves the focus the next follows
// it. With no window to take it, the key is dropped.
void SendKey(char32_t Code, Qt::KeyboardModifiers Modifiers) {
    QWindow* Window = KeyWindow();
    if (!Window) return;
    Qt::Key Key;
    QString Text;
    if (Code == U'\t') {
        Key = Qt::Key_Tab;
        Text = QStringLiteral("\t");
    } else if (Code == U'\r' || Code == U'\n') {
        Key = Qt::Key_Return;
        Text = QStringLiteral("\r");
    } else if (Code == U'\x1b') {
        Key = Qt::Key_Escape;
        Text = QStringLiteral("\x1b");
    } else {
        const char32_t Ucs4[] = {Code};
        Text = QString::fromUcs4(Ucs4, 1);
        // Qt names a character key by its upper-case code.
        Key = static_cast<Qt::Key>(Text.toUpper().toUcs4().value(0));
        // Shift is deduced from the text: 'a' gives key 0x41 without Shift, 'A' the same key with
        // it. Characters without case, such as '7' or '!', never add it.
        if (Text != Text.toLower()) Modifiers |= Qt::ShiftModifier;
    }
    QTest::sendKeyEvent(QTest::Click, Window, Key, Text, Modifiers);
}

QWidget* WidgetOf(const TControl& Control) {
    return Control.Impl().Widget;
}

// The click is sent to the top-level window at the point where the widget's centre lies, and Qt
// finds the receiver from there, so modal blocking still applies. A window that has no native
// handle yet gets no click.
void ClickWidget(QWidget& Widget, bool Activate = false) {
    QWidget* Top = Widget.window();
    QWindow* Window = Top->windowHandle();
    if (!Window) return;
    if (Activate && QGuiApplication::focusWindow() != Window) {
        // What a click-to-focus window manager does first, whatever Qt's modal state.
        Window->requestActivate();
        // Activation is only a request; its focus change has to be handled before the mouse press
        // arrives.
        QCoreApplication::processEvents();
    }
    QTest::mouseClick(Window, Qt::LeftButton, Qt::NoModifier,
                      Widget.mapTo(Top, Widget.rect().center()));
}

// Reverses the icon choice MessageBoxA makes: a warning box with OK alone gives 0x30, and one with
// Yes and No gives 0x3F.
unsigned TypeOf(const QMessageBox& Box) {
    unsigned Type = 0;
    switch (Box.icon()) {
    case QMessageBox::Critical:
        Type |= MB_ICONERROR;
        break;
    case QMessageBox::Question:
        Type |= 0x20;
        break;
    case QMessageBox::Warning:
        Type |= 0x30;
        break;
    case QMessageBox::Information:
        Type |= 0x40;
        break;
    default:
        break;
    }
    // MB_OK is the OK button alone; any other set shows as bits no OK-only box has.
    if (Box.buttons().size() != 1 || !Box.button(QMessageBox::Ok)) Type |= 0x0F;
    return Type;
}

} // namespace

void ProcessEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // A button clicked by its access key shows itself pressed for a moment before it clicks.
    QElapsedTimer Elapsed;
    Elapsed.start();
    // The limit of 5000 ms keeps a button that stays down from hanging the test. The pass after
    // the loop handles what the released button's click has queued.
    while (AnyButtonDown() && Elapsed.elapsed() < 5000)
        WaitMilliseconds(10);
    QCoreApplication::processEvents();
    // Comes last because OnIdle is promised only once the pending events are handled.
    if (Application && Application->OnIdle) Application->OnIdle();
}

void PressKey(char Key, bool Alt) {
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended: 0xE9 stays
    // 0xE9 instead of becoming 0xFFFFFFE9.
    SendKey(static_cast<unsigned char>(Key), Alt ? Qt::AltModifier : Qt::NoModifier);
    ProcessEvents();
}

// Sends one key per code point, so a character that takes two UTF-16 units is still one key press.
// OnIdle runs once, after the last key.
void TypeText(std::string_view Text) {
    for (const char32_t Code :
         QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())).toUcs4())
        SendKey(Code, Qt::NoModifier);
    ProcessEvents();
}

// Give the letter in lower case: 'a' sends Ctrl+A, while 'A' sends Ctrl+Shift+A.
void PressCtrlKey(char Key) {
    SendKey(static_cast<unsigned char>(Key), Qt::ControlModifier);
    ProcessEvents();
}

void Click(TControl& Control) {
    if (QWidget* Widget = WidgetOf(Control)) ClickWidget(*Widget, true);
    ProcessEvents();
}

void TripleClickLine(TMemo& Memo, std::size_t Line) {
    auto* Edit = qobject_cast<QPlainTextEdit*>(WidgetOf(Memo));
    if (!Edit) return;
    // The line's first character: Memo's own count of lines, whatever its blocks hold.
    const std::string Before = Memo.Text();
    std::size_t Offset = 0;
    for (std::size_t Index = 0; Index < Line; ++Index)
        Offset = Before.find('\n', Offset) + 1;
    QTextCursor Cursor(Edit->document());
    Cursor.setPosition(
        static_cast<int>(QString::fromUtf8(Before.data(), static_cast<qsizetype>(Offset)).size()));
    Edit->setTextCursor(Cursor);
    Edit->ensureCursorVisible();
    ProcessEvents();
    // The rectangle is relative to the viewport, so it is taken only after the scrolling is done.
    // Two pixels to the right lands inside the first character instead of on its edge.
    const QPoint At = Edit->cursorRect(Cursor).center() + QPoint(2, 0);
    QWidget* Viewport = Edit->viewport();
    QWindow* Window = Viewport->window()->windowHandle();
    const QPoint InWindow = Viewport->mapTo(Viewport->window(), At);
    // All three clicks use one point, since a press counts as the third of a triple click only
    // when it closely follows a double click at nearly the same place.
    QTest::mouseClick(Window, Qt::LeftButton, Qt::NoModifier, InWindow);
    QTest::mouseDClick(Window, Qt::LeftButton, Qt::NoModifier, InWindow);
    QTest::mouseClick(Window, Qt::LeftButton, Qt::NoModifier, InWindow);
    ProcessEvents();
}

std::string ClipboardText() {
    return detail::ToStdString(QGuiApplication::clipboard()->text());
}

bool ClipboardHoldsPlainTextOnly() {
    const QMimeData* Data = QGuiApplication::clipboard()->mimeData();
    // The list must match exactly: an added format such as text/html gives false, and so does an
    // empty clipboard.
    return Data && Data->formats() == QStringList{QStringLiteral("text/plain")};
}

TRect FrameBounds(const TForm& Form) {
    const QRect Frame = Form.Impl().Widget->frameGeometry();
    return {Frame.x(), Frame.y(), Frame.width(), Frame.height()};
}

TRect WorkArea() {
    const QScreen* Screen = QGuiApplication::primaryScreen();
    // Without a screen the result is all zeros.
    const QRect Area = Screen ? Screen->availableGeometry() : QRect();
    return {Area.x(), Area.y(), Area.width(), Area.height()};
}

TControl* FocusedControl(const TForm& Form) {
    QWidget* Focus = QApplication::focusWidget();
    if (!Focus) return nullptr;
    for (TControl* Control : Form.Controls()) {
        QWidget* Widget = WidgetOf(*Control);
        // The focus may sit in a widget nested inside the control's own, which still counts as
        // that control.
        if (Widget && (Widget == Focus || Widget->isAncestorOf(Focus))) return Control;
    }
    return nullptr;
}

bool IsFixedSize(const TForm& Form) {
    const QWidget& Widget = *Form.Impl().Widget;
    const QWindow* Window = Widget.windowHandle();
    // The native window keeps size limits of its own, so both must agree once it exists.
    return Widget.minimumSize() == Widget.maximumSize() &&
           (!Window || Window->minimumSize() == Window->maximumSize());
}

static Qt::WindowFlags FlagsOf(const TForm& Form) {
    const QWidget& Widget = *Form.Impl().Widget;
    return Widget.windowHandle() ? Widget.windowHandle()->flags() : Widget.windowFlags();
}

bool HasMaximizeButton(const TForm& Form) {
    return FlagsOf(Form).testFlag(Qt::WindowMaximizeButtonHint);
}

bool HasMinimizeButton(const TForm& Form) {
    return FlagsOf(Form).testFlag(Qt::WindowMinimizeButtonHint);
}

// Action usually blocks inside a box's own event loop, and the timer fires from that loop to
// answer it. Boxes are recorded in the order they are found, each before it is dismissed.
std::vector<TMessageBoxSeen>
AnswerMessageBoxes(const std::function<void()>& Action,
                   const std::function<void(const TMessageBoxSeen&)>& OnBox) {
    std::vector<TMessageBoxSeen> Seen;
    std::vector<QPointer<QMessageBox>> Answered;
    QTimer Timer;
    Timer.setInterval(5);
    QObject::connect(&Timer, &QTimer::timeout, [&] {
        QPointer<QMessageBox> Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer can fire again for the same box while OnBox handles events, so answered boxes
        // are skipped. Their QPointers turn null on destruction, which keeps a later box at the
        // same address from being taken for an old one.
        if (!Box || !Box->isVisible() || !Box->windowHandle() ||
            std::find(Answered.begin(), Answered.end(), Box) != Answered.end())
            return;
        Answered.push_back(Box);
        TForm* Owner = detail::FormOfWidget(Box->parentWidget());
        // A box without an owner reports on the main form instead; with no form at all, the owner
        // counts as enabled.
        if (!Owner && Application) Owner = Application->MainForm();
        Seen.push_back({detail::ToStdString(Box->text()), detail::ToStdString(Box->windowTitle()),
                        TypeOf(*Box), !Owner || Owner->Enabled()});
        if (OnBox) OnBox(Seen.back());
        // OnBox may have dismissed the box itself, with a key press for example.
        if (!Box || !Box->isVisible()) return;
        // Some way out is taken whatever buttons the box has, because Action cannot return while
        // the box is open.
        if (QAbstractButton* Ok = Box->button(QMessageBox::Ok))
            ClickWidget(*Ok);
        else if (QAbstractButton* Escape = Box->escapeButton())
            ClickWidget(*Escape);
        else
            Box->reject();
    });
    Timer.start();
    Action();
    Timer.stop();
    return Seen;
}

} // namespace zantel::testing

// SPDX-License-Identifier: MIT
// TForm on Qt: a top-level QWidget whose size is the client area.
#include "qt_impl.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace zantel {

namespace detail {

TFormWidget::TFormWidget(TForm& OwnerForm) : QWidget(nullptr, Qt::Window), Form(OwnerForm) {}

// Centres the whole frame, not just the client area, in the part of the primary screen left free
// by panels. With 1920x1040 free at (0, 0), an 800x600 client with no known margins goes to (560,
// 220); with margins of 1, 1 and 1 and a 30-pixel title bar the frame is 802x631 and goes to (559,
// 204).
void TFormWidget::CentreFrame() {
    const QScreen* Screen = QGuiApplication::primaryScreen();
    if (!Screen) return;
    const QRect Area = Screen->availableGeometry();
    // Before the window manager has framed it, the frame is as large as its margins known so
    // far make it; the move places the frame's top-left corner.
    const QMargins Margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // Recorded before the move, because the move can itself bring a Move event into event(), which
    // compares the frame with this size to decide whether to centre again.
    CentredFrame = size().grownBy(Margins);
    move(Area.x() + (Area.width() - CentredFrame.width()) / 2,
         Area.y() + (Area.height() - CentredFrame.height()) / 2);
    // Unknown margins leave the centring open for event() to repeat; once it has been done with
    // real margins, later moves by the user are left alone.
    CentrePending = Margins.isNull();
}

bool TFormWidget::event(QEvent* Event) {
    const bool Result = QWidget::event(Event);
    // The frame's margins arrive with the window manager's first move or resize of it.
    if (CentrePending && (Event->type() == QEvent::Move || Event->type() == QEvent::Resize) &&
        windowHandle() && !windowHandle()->frameMargins().isNull() &&
        frameGeometry().size() != CentredFrame)
        CentreFrame();
    return Result;
}

// window() climbs to the top-level ancestor, or gives the widget itself. A top-level window of
// another class, such as a message box, fails the cast and yields nullptr.
TForm* FormOfWidget(QWidget* Widget) {
    if (!Widget) return nullptr;
    auto* Top = dynamic_cast<TFormWidget*>(Widget->window());
    return Top ? &Top->Form : nullptr;
}

// An application-modal window blocks all others, a window-modal one just the chain of its
// transient parents: a dialog over B, itself over A, blocks both. If Window has no native handle
// yet, Mine is null and only application modality can count.
bool IsBlockedByModal(const QWidget* Window) {
    const QWindow* Mine = Window->windowHandle();
    for (QWindow* Other : QGuiApplication::topLevelWindows()) {
        if (Other == Mine || !Other->isVisible() || !Other->isModal()) continue;
        if (Other->modality() == Qt::ApplicationModal) return true;
        for (const QWindow* Parent = Other->transientParent(); Parent;
             Parent = Parent->transientParent())
            if (Parent == Mine) return true;
    }
    return false;
}

} // namespace detail

// Rebuilds flags and size from the stored fields, so a setter stores its value first and then
// calls this.
void TForm::TImpl::ApplyFrame() {
    // A fixed border has no maximise button to offer: the window cannot grow.
    Qt::WindowFlags Flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (BorderIcons & biSystemMenu) Flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (BorderIcons & biMinimize) Flags |= Qt::WindowMinimizeButtonHint;
    if ((BorderIcons & biMaximize) && BorderStyle == TBorderStyle::bsSizeable)
        Flags |= Qt::WindowMaximizeButtonHint;
    const bool Visible = Widget->isVisible();
    Widget->setWindowFlags(Flags); // hides a shown window
    if (BorderStyle == TBorderStyle::bsSingle) {
        Widget->setFixedSize(ClientWidth, ClientHeight);
    } else {
        // An earlier bsSingle has pinned both limits through setFixedSize; unless they are lifted
        // first, the resize would be clamped to the old size.
        Widget->setMinimumSize(0, 0);
        Widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        Widget->resize(ClientWidth, ClientHeight);
    }
    if (Visible) Widget->show();
}

// Sorts a copy, leaving the caller's list in its order; equal tab orders keep that order. Controls
// A, B, C with orders 2, 0, 1 are linked as B to C, then C to A. Fewer than two controls need no
// link.
void TForm::TImpl::ApplyTabOrder(const std::vector<TControl*>& Controls) {
    std::vector<TControl*> Sorted(Controls);
    std::stable_sort(Sorted.begin(), Sorted.end(), [](const TControl* A, const TControl* B) {
        return A->TabOrder() < B->TabOrder();
    });
    for (std::size_t Index = 1; Index < Sorted.size(); ++Index)
        QWidget::setTabOrder(Sorted[Index - 1]->Impl().Widget, Sorted[Index]->Impl().Widget);
}

TForm::TForm() : FImpl(std::make_unique<TImpl>()) {
    FImpl->Widget = std::make_unique<detail::TFormWidget>(*this);
    // Qt's default size becomes the stored one, since ApplyFrame sizes the widget from these
    // fields.
    FImpl->ClientWidth = FImpl->Widget->width();
    FImpl->ClientHeight = FImpl->Widget->height();
    FImpl->ApplyFrame();
}

TForm::~TForm() = default;

void TForm::SetCaption(std::string_view Caption) {
    FImpl->Widget->setWindowTitle(detail::ToQString(Caption));
}

std::string TForm::Caption() const {
    return detail::ToStdString(FImpl->Widget->windowTitle());
}

void TForm::SetLeftTop(int Left, int Top) {
    FImpl->Left = Left;
    FImpl->Top = Top;
    FImpl->Widget->move(Left, Top);
}

// Goes through ApplyFrame because a bsSingle form must have its fixed size pinned anew.
void TForm::SetClientSize(int Width, int Height) {
    FImpl->ClientWidth = Width;
    FImpl->ClientHeight = Height;
    FImpl->ApplyFrame();
}

int TForm::ClientWidth() const {
    return FImpl->Widget->width();
}
int TForm::ClientHeight() const {
    return FImpl->Widget->height();
}

void TForm::SetBorderStyle(TBorderStyle BorderStyle) {
    FImpl->BorderStyle = BorderStyle;
    FImpl->ApplyFrame();
}

TBorderStyle TForm::BorderStyle() const {
    return FImpl->BorderStyle;
}

void TForm::SetBorderIcons(TBorderIcons BorderIcons) {
    FImpl->BorderIcons = BorderIcons;
    FImpl->ApplyFrame();
}

TBorderIcons TForm::BorderIcons() const {
    return FImpl->BorderIcons;
}

// Takes effect at the next Show().
void TForm::SetPosition(TPosition Position) {
    FImpl->Position = Position;
}

void TForm::SetColor(TColor Color) {
    QWidget& Widget = *FImpl->Widget;
    QPalette Palette = Widget.palette();
    // Only the Window role changes, so a later call still finds the Button and Base colours to
    // choose from.
    Palette.setColor(QPalette::Window,
                     Palette.color(Color == TColor::clBtnFace ? QPalette::Button : QPalette::Base));
    Widget.setPalette(Palette);
    Widget.setAutoFillBackground(true);
}

void TForm::SetFont(std::string_view Name, int Height) {
    // A face missing on this system falls back to the platform's sans-serif face.
    QFont Font = FImpl->Widget->font();
    Font.setFamilies({detail::ToQString(Name)});
    Font.setStyleHint(QFont::SansSerif);
    Font.setPixelSize(Height);
    FImpl->Widget->setFont(Font);
}

void TForm::Show() {
    QWidget& Widget = *FImpl->Widget;
    if (FImpl->Position == TPosition::poDesktopCenter) {
        FImpl->Widget->CentreFrame();
    } else {
        Widget.move(FImpl->Left, FImpl->Top);
    }
    // The first of the lowest tab orders wins, matching ApplyTabOrder; a form with no controls
    // gives end(), checked before the focus is set.
    const auto First = std::min_element(
        FControls.begin(), FControls.end(),
        [](const TControl* A, const TControl* B) { return A->TabOrder() < B->TabOrder(); });
    Widget.show();
    Widget.activateWindow();
    if (First != FControls.end()) (*First)->SetFocus();
}

void TForm::Close() {
    FImpl->Widget->close();
}

bool TForm::Enabled() const {
    // Qt leaves isEnabled() true for a window that a modal one blocks, hence the second test.
    return FImpl->Widget->isEnabled() && !detail::IsBlockedByModal(FImpl->Widget.get());
}

} // namespace zantel

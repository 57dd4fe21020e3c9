// TMemo on Qt: a QPlainTextEdit, which keeps a million lines responsive.
#include "qt_impl.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <stdexcept>

namespace zantel {

namespace {

struct TMemoImpl final : TControl::TImpl {
    explicit TMemoImpl(QPlainTextEdit* NativeEdit) : TImpl(NativeEdit), Edit(NativeEdit) {}
    QPlainTextEdit* Edit;
    TScrollStyle ScrollBars = TScrollStyle::ssNone;
    bool WordWrap = true;
    bool WrapUpdatePending = false;
};

TMemoImpl& MemoImpl(const TMemo& Memo) {
    return static_cast<TMemoImpl&>(Memo.Impl());
}

std::unique_ptr<TControl::TImpl> NewMemoImpl(TForm& Owner) {
    auto* Edit = new QPlainTextEdit(Owner.Impl().Widget.get());
    Edit->setTabChangesFocus(true);
    Edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return std::make_unique<TMemoImpl>(Edit);
}

// The block after the last line break, when empty, is no line.
int LineCountOf(const QPlainTextEdit& Edit) {
    const QTextDocument& Document = *Edit.document();
    const int Blocks = Document.blockCount();
    return Document.lastBlock().length() <= 1 ? Blocks - 1 : Blocks;
}

} // namespace

TMemo::TMemo(TForm& Owner) : TControl(Owner, NewMemoImpl(Owner)) {
    // Until told otherwise, controls take the focus in the order they were created.
    Impl().TabOrder = static_cast<int>(Owner.Controls().size()) - 1;
}

void TMemo::SetScrollBars(TScrollStyle ScrollBars) {
    TMemoImpl& Memo = MemoImpl(*this);
    Memo.ScrollBars = ScrollBars;
    Memo.Edit->setVerticalScrollBarPolicy(
        ScrollBars == TScrollStyle::ssVertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

TScrollStyle TMemo::ScrollBars() const {
    return MemoImpl(*this).ScrollBars;
}

void TMemo::SetWordWrap(bool WordWrap) {
    // Lines here are the typed lines whatever the wrapping, so wrapping is only a look: it is
    // applied when the window next handles its events. Switching it off and on again within
    // one command then costs nothing, where a relayout of a long text would cost a second.
    TMemoImpl& Memo = MemoImpl(*this);
    Memo.WordWrap = WordWrap;
    if (Memo.WrapUpdatePending) return;
    Memo.WrapUpdatePending = true;
    QTimer::singleShot(0, Memo.Edit, [&Memo] {
        Memo.WrapUpdatePending = false;
        const auto Mode = Memo.WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap;
        if (Memo.Edit->lineWrapMode() != Mode) Memo.Edit->setLineWrapMode(Mode);
    });
}

bool TMemo::WordWrap() const {
    return MemoImpl(*this).WordWrap;
}

std::string TMemo::Text() const {
    // The raw text keeps every character as typed (toPlainText would turn no-break spaces into
    // spaces); only the block separators become line breaks.
    QString Raw = MemoImpl(*this).Edit->document()->toRawText();
    Raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return detail::ToStdString(Raw);
}

void TMemo::SetText(std::string_view Text) {
    MemoImpl(*this).Edit->setPlainText(detail::ToQString(Text));
}

std::size_t TMemo::LineCount() const {
    return static_cast<std::size_t>(LineCountOf(*MemoImpl(*this).Edit));
}

std::string TMemo::Line(std::size_t Index) const {
    const QPlainTextEdit& Edit = *MemoImpl(*this).Edit;
    if (Index >= static_cast<std::size_t>(LineCountOf(Edit)))
        throw std::out_of_range("TMemo::Line: no line " + std::to_string(Index));
    return detail::ToStdString(Edit.document()->findBlockByNumber(static_cast<int>(Index)).text());
}

void TMemo::Clear() {
    MemoImpl(*this).Edit->clear();
}

void TMemo::AppendLines(std::string_view Lines) {
    if (Lines.empty()) return;
    QPlainTextEdit& Edit = *MemoImpl(*this).Edit;
    QTextDocument& Document = *Edit.document();
    if (Document.isEmpty()) {
        // One piece of text for the whole result: far faster than a block-by-block append.
        Edit.setPlainText(detail::ToQString(Lines));
        return;
    }
    QString Text = detail::ToQString(Lines);
    // Appended lines start on a line of their own, also after a last line with no break.
    if (Document.lastBlock().length() > 1) Text.prepend(QLatin1Char('\n'));
    QTextCursor Cursor(&Document);
    Cursor.movePosition(QTextCursor::End);
    Cursor.insertText(Text);
}

} // namespace zantel

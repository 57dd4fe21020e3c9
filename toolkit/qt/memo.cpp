// SPDX-License-Identifier: MIT
// TMemo on Qt: a QPlainTextEdit.
//
// A QTextDocument pays several microseconds for every block (paragraph) it holds, so a list of
// a million lines kept as a million blocks takes seconds to show. A long text is therefore
// kept as blocks of BlockLines lines each, the lines within a block parted by U+2028 (line
// separator), which the edit box shows as a line break like any other. Both separators are
// line breaks to this class: Text turns each into "\n", and LineCount and Line count both.
// Short texts keep one block per line, so that ordinary editing is exactly Qt's own. Measured
// by bench/window_bench on a 1M-line list, against one block per line: the paste 0.2 s against
// 4.3 s, a click on Optimizar 0.44 s against 3.8 s (the output box filled in 0.15 s against
// 4.8 s), 144 MiB when idle against 395 MiB. Blocks of 256 lines rather than 64: the paste
// 0.042 s against 0.060 s, a click on Optimizar 0.108 s against 0.130 s (the output box filled
// in 0.055 s against 0.069 s); 128 lines gave 0.118 s, 512 no more than 256. A block in view is
// laid out whole: the events after a fill, which lay out the blocks in view, take 1 to 2 ms
// against 1 ms.
#include "qt_impl.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#if ZANTEL_QT_PRIVATE_TEXT
#include <private/qtextdocument_p.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace zantel {

namespace {

constexpr qsizetype BlockLines = 256;
constexpr qsizetype ShortTextLines = 4096; // up to this many lines, one block per line

bool IsLineBreak(QChar Char) {
    return Char == QChar::ParagraphSeparator || Char == QChar::LineSeparator;
}

// Runs Insert(Cursor) as one edit (one undo step), ended also when Insert throws.
template <class TInsert> void InsertEdit(QTextCursor& Cursor, TInsert&& Insert) {
    struct TEditBlock {
        QTextCursor& Cursor;
        ~TEditBlock() { Cursor.endEditBlock(); }
    } EditBlock{Cursor};
    Cursor.beginEditBlock();
    Insert(Cursor);
}

// A piece of text in the edit box's form. A plain piece is ASCII with no "\r" or "\n", its
// lines parted by U+2028 and U+2029 alone; Paragraphs then holds where each U+2029 stands.
struct TPiece {
    QString Text;
    bool Plain = false;
    std::vector<qsizetype> Paragraphs;
};

#if ZANTEL_QT_PRIVATE_TEXT
// Inserts a plain piece at Cursor, in an edit begun, as InsertPiece.
void InsertPlainPiece(QTextCursor& Cursor, const TPiece& Piece) {
    Cursor.removeSelectedText();
    QTextDocumentPrivate* const Document = QTextDocumentPrivate::get(Cursor.document());
    QTextFormatCollection* const Formats = Document->formatCollection();
    QTextCharFormat CharFormat = Cursor.charFormat();
    CharFormat.clearProperty(QTextFormat::ObjectType);
    CharFormat.clearProperty(QTextFormat::ObjectIndex);
    const int CharIndex = Formats->indexForFormat(CharFormat);
    const int BlockIndex = Formats->indexForFormat(Cursor.blockFormat());
    const QChar* const Chars = Piece.Text.constData();
    qsizetype From = 0;
    // The document copies what it takes: the piece's characters are lent, not copied first.
    const auto InsertRun = [&](qsizetype To) {
        if (To > From)
            Document->insert(Cursor.position(), QString::fromRawData(Chars + From, To - From),
                             CharIndex);
    };
    for (const qsizetype Break : Piece.Paragraphs) {
        InsertRun(Break);
        Document->insertBlock(Cursor.position(), BlockIndex, CharIndex);
        From = Break + 1;
    }
    InsertRun(Piece.Text.size());
    // As insertText leaves it: the column for moving up or down is found again from the place.
    Cursor.setVerticalMovementX(-1);
}
#endif

// Inserts Piece at Cursor, exactly as Cursor.insertText(Piece.Text) does. A plain piece goes in
// a paragraph at a time, through the document's own insertion, which insertText calls for each
// paragraph once it has looked at every character for a break: here the converting already
// found them. A click on Optimizar with 1M mixed lines (bench/window_bench): the output box
// filled in 21 to 22 ms against 48 to 50 ms, the click in 0.051 to 0.056 s against 0.081 s;
// the paste in 0.026 s against 0.042 s.
// Without Qt's private headers every piece goes through insertText.
void InsertPiece(QTextCursor& Cursor, const TPiece& Piece) {
#if ZANTEL_QT_PRIVATE_TEXT
    if (Piece.Plain) {
        if (!Piece.Text.isEmpty())
            InsertEdit(Cursor, [&Piece](QTextCursor& At) { InsertPlainPiece(At, Piece); });
        return;
    }
#endif
    Cursor.insertText(Piece.Text);
}

// Converts UTF-8 text with "\n" or "\r\n" line breaks into the edit box's form and inserts it at
// Cursor. The text goes in a piece of whole lines at a time: each piece is converted while it
// is still in the cache, and no UTF-16 copy of the whole text is made besides the document's own.
class TEditTextInserter {
public:
    // Text: the whole text to insert; its length decides whether lines are grouped.
    explicit TEditTextInserter(std::string_view Text) : Grouped(IsLong(Text)) {}
    // For a text of Lines lines, inserted a piece at a time.
    explicit TEditTextInserter(std::size_t Lines) : Grouped(Lines > ShortTextLines) {}

    void Insert(QTextCursor& Cursor, std::string_view Text) {
        ConvertPieces(
            Text, [this] { return &Buffer; },
            [&](TPiece& Converted) { InsertPiece(Cursor, Converted); });
    }

    // Converts Text a piece at a time: each into the TPiece that NextBuffer() points to, which
    // is then handed to Converted. The pieces go in order, and the grouping goes on across calls.
    template <class TNextBuffer, class TConverted>
    void ConvertPieces(std::string_view Text, TNextBuffer&& NextBuffer, TConverted&& Converted) {
        while (!Text.empty()) {
            // A piece ends after a line feed, so that no character or "\r\n" is cut in two.
            std::size_t End = Text.size();
            if (End > PieceBytes) {
                End = Text.find('\n', PieceBytes - 1);
                End = End == std::string_view::npos ? Text.size() : End + 1;
            }
            TPiece& Piece = *NextBuffer();
            Convert(Text.substr(0, End), Piece);
            Converted(Piece);
            Text.remove_prefix(End);
        }
    }

private:
    static constexpr std::size_t PieceBytes = 64 * 1024;

    void Convert(std::string_view Text, TPiece& Converted) {
        const auto* const Bytes = reinterpret_cast<const unsigned char*>(Text.data());
        QString& Piece = Converted.Text;
        Piece.resize(static_cast<qsizetype>(Text.size()));
        const auto Begin = [&Piece] { return reinterpret_cast<char16_t*>(Piece.data()); };
        const qsizetype LinesLeft = BlockLinesLeft;
        Paragraphs = &Converted.Paragraphs;
        Paragraphs->clear();
        PieceBegin = Begin();
        Converted.Plain = WidenLines(Bytes, Bytes + Text.size(), Begin()) != nullptr;
        if (Converted.Plain) return; // as lists are
        BlockLinesLeft = LinesLeft;  // as it was before the piece
        Paragraphs->clear();
        unsigned char AnyHighBit = 0; // no early exit: the loop is then done in vector steps
        for (const unsigned char Byte : std::basic_string_view(Bytes, Text.size()))
            AnyHighBit |= Byte;
        char16_t* Out;
        if (AnyHighBit < 0x80) {
            // ASCII with "\r\n": widened as it goes, with no decoding; plain unless a "\r"
            // stands alone. A 1M-line list with "\r\n" (bench/window_bench): the paste in
            // 0.054-0.055 s against 0.079-0.080 s.
            Out = MapBreaks(Bytes, Bytes + Text.size(), Begin());
            Converted.Plain = std::find(Begin(), Out, u'\r') == Out;
        } else {
            PieceBegin = nullptr; // the paragraphs of a piece that is not plain are not kept
            Piece = detail::ToQString(Text);
            Out = MapBreaks<char16_t>(Begin(), Begin() + Piece.size(), Begin());
        }
        if (!Converted.Plain) Paragraphs->clear();
        PieceBegin = nullptr;
        Piece.truncate(Out - Begin());
    }

    // True when Text has more than ShortTextLines line feeds; it stops counting there.
    static bool IsLong(std::string_view Text) {
        qsizetype Feeds = 0;
        for (std::size_t At = Text.find('\n'); At != std::string_view::npos;
             At = Text.find('\n', At + 1))
            if (++Feeds > ShortTextLines) return true;
        return false;
    }

    // Plain lines: when the bytes [In, End) are all ASCII and hold no "\r", widens them to Out,
    // each "\n" made a separator, as MapBreaks does, and returns the end of what it wrote; else
    // returns nullptr, Out and BlockLinesLeft left to be written again. 16 bytes at a time in
    // vector steps, each checked as it is widened: the result of Optimizar on 1M mixed lines
    // (945488 lines, 28.8 MB) is checked and converted in 4.9 ms against 13.6 ms by MapBreaks
    // (6.1 ms with the checks as passes of their own).
    char16_t* WidenLines(const unsigned char* In, const unsigned char* End, char16_t* Out) {
#if defined(__SSE2__)
        const __m128i Zero = _mm_setzero_si128();
        const __m128i Feed = _mm_set1_epi8('\n');
        const __m128i Return = _mm_set1_epi8('\r');
        // Grouped, each line break is a line separator, save for every BlockLines-th.
        const __m128i Separator = _mm_set1_epi16(
            static_cast<short>(Grouped ? QChar::LineSeparator : QChar::ParagraphSeparator));
        for (; End - In >= 16; In += 16, Out += 16) {
            const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In));
            // A byte of 128 or more has its top bit set, and so has one that is "\r" here.
            if (_mm_movemask_epi8(_mm_or_si128(Bytes, _mm_cmpeq_epi8(Bytes, Return))) != 0)
                return nullptr;
            __m128i Low = _mm_unpacklo_epi8(Bytes, Zero);
            __m128i High = _mm_unpackhi_epi8(Bytes, Zero);
            const __m128i Feeds = _mm_cmpeq_epi8(Bytes, Feed);
            auto FeedMask = static_cast<unsigned>(_mm_movemask_epi8(Feeds));
            if (FeedMask != 0) {
                const __m128i LowFeeds = _mm_unpacklo_epi8(Feeds, Feeds);
                const __m128i HighFeeds = _mm_unpackhi_epi8(Feeds, Feeds);
                Low = _mm_or_si128(_mm_andnot_si128(LowFeeds, Low),
                                   _mm_and_si128(LowFeeds, Separator));
                High = _mm_or_si128(_mm_andnot_si128(HighFeeds, High),
                                    _mm_and_si128(HighFeeds, Separator));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), Low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 8), High);
            if (!Grouped) {
                for (; FeedMask != 0; FeedMask &= FeedMask - 1)
                    Paragraph(Out + std::countr_zero(FeedMask));
                continue;
            }
            if (FeedMask == 0) continue;
            // 16 bytes hold fewer than BlockLines line breaks: at most one block ends here.
            const qsizetype Feeds16 = CountBits16(FeedMask);
            if (Feeds16 < BlockLinesLeft) {
                BlockLinesLeft -= Feeds16;
                continue;
            }
            for (qsizetype Skip = 1; Skip < BlockLinesLeft; ++Skip)
                FeedMask &= FeedMask - 1;
            Out[std::countr_zero(FeedMask)] = QChar::ParagraphSeparator;
            Paragraph(Out + std::countr_zero(FeedMask));
            BlockLinesLeft += BlockLines - Feeds16;
        }
#endif
        for (const unsigned char* Byte = In; Byte != End; ++Byte)
            if (*Byte >= 0x80 || *Byte == '\r') return nullptr;
        return MapBreaks(In, End, Out);
    }

    // The bits set in the low 16 bits of Mask, counted in a few plain steps: std::popcount is
    // a call into the run-time library on an x86-64 without the instruction.
    static qsizetype CountBits16(unsigned Mask) {
        Mask -= (Mask >> 1) & 0x5555;
        Mask = (Mask & 0x3333) + ((Mask >> 2) & 0x3333);
        Mask = (Mask + (Mask >> 4)) & 0x0F0F;
        return static_cast<qsizetype>((Mask + (Mask >> 8)) & 0x1F);
    }

    // Copies [In, End) to Out (which may be In itself), each "\n" or "\r\n" made a separator.
    template <class TChar> char16_t* MapBreaks(const TChar* In, const TChar* End, char16_t* Out) {
        while (In != End) {
            const TChar* const Break = Find(In, End, TChar{u'\n'});
            const TChar* LineEnd = Break;
            if (Break != End && Break != In && Break[-1] == TChar{u'\r'}) --LineEnd;
            if constexpr (std::is_same_v<TChar, char16_t>) {
                if (In == Out) { // in place, with no break dropped so far
                    Out += LineEnd - In;
                } else {
                    Out = std::copy(In, LineEnd, Out);
                }
            } else {
                Out = std::copy(In, LineEnd, Out);
            }
            if (Break == End) break;
            const char16_t Separator = NextSeparator();
            if (Separator == QChar::ParagraphSeparator) Paragraph(Out);
            *Out++ = Separator;
            In = Break + 1;
        }
        return Out;
    }

    static const unsigned char* Find(const unsigned char* In, const unsigned char* End,
                                     unsigned char Char) {
        const void* const Found = std::memchr(In, Char, static_cast<std::size_t>(End - In));
        return Found ? static_cast<const unsigned char*>(Found) : End;
    }
    static const char16_t* Find(const char16_t* In, const char16_t* End, char16_t Char) {
        return std::find(In, End, Char);
    }

    char16_t NextSeparator() {
        if (!Grouped || --BlockLinesLeft == 0) {
            BlockLinesLeft = BlockLines;
            return QChar::ParagraphSeparator;
        }
        return QChar::LineSeparator;
    }

    // Notes a U+2029 written at Out into the piece being converted, while it may be plain.
    void Paragraph(const char16_t* Out) {
        if (PieceBegin) Paragraphs->push_back(Out - PieceBegin);
    }

    const bool Grouped;
    qsizetype BlockLinesLeft = BlockLines;
    std::vector<qsizetype>* Paragraphs = nullptr; // of the piece being converted
    const char16_t* PieceBegin = nullptr;         // its text, while it may be plain
    TPiece Buffer;                                // Insert's pieces
};

// Inserts UTF-8 Text at Cursor in one edit (one undo step).
void InsertEditText(QTextCursor& Cursor, std::string_view Text) {
    InsertEdit(Cursor, [Text](QTextCursor& At) { TEditTextInserter(Text).Insert(At, Text); });
}

// Replaces Edit's whole text with what Insert(Cursor) inserts, as setPlainText does: no undo
// step, no undo history kept, the cursor at the start.
template <class TInsert> void ReplaceEditText(QPlainTextEdit& Edit, TInsert&& Insert) {
    Edit.clear();
    QTextDocument& Document = *Edit.document();
    struct TUndoRedo {
        QTextDocument& Document;
        const bool Enabled = Document.isUndoRedoEnabled();
        ~TUndoRedo() { Document.setUndoRedoEnabled(Enabled); }
    } UndoRedo{Document};
    Document.setUndoRedoEnabled(false);
    QTextCursor Cursor(&Document);
    InsertEdit(Cursor, Insert);
    Document.setModified(false);
    Edit.moveCursor(QTextCursor::Start);
}

// Replaces Edit's whole text with UTF-8 Text, as ReplaceEditText.
void SetEditText(QPlainTextEdit& Edit, std::string_view Text) {
    ReplaceEditText(Edit, [Text](QTextCursor& At) { TEditTextInserter(Text).Insert(At, Text); });
}

// Appends at the end of Edit's text, in one edit, what Insert(Cursor) inserts: whole lines,
// which start on a line of their own. Into an empty box, as ReplaceEditText.
template <class TInsert> void AppendEditLines(QPlainTextEdit& Edit, TInsert&& Insert) {
    QTextDocument& Document = *Edit.document();
    if (Document.isEmpty()) {
        ReplaceEditText(Edit, Insert);
        return;
    }
    QTextCursor Cursor(&Document);
    Cursor.movePosition(QTextCursor::End);
    InsertEdit(Cursor, [&](QTextCursor& At) {
        // Appended lines start on a line of their own, also after a last line with no break.
        const QChar Last = Document.characterAt(Document.characterCount() - 2);
        if (!IsLineBreak(Last)) At.insertText(QString(QChar(QChar::ParagraphSeparator)));
        Insert(At);
    });
}

// Writes the character at In as UTF-8 with "\n" for a line break to Out, and moves both on:
// In by one or two UTF-16 units (a surrogate pair), Out by one to four bytes. A lone surrogate
// becomes U+FFFD.
void WriteUtf8Char(const char16_t*& In, const char16_t* End, char*& Out) {
    char32_t Code = *In++;
    if (Code < 0x80) {
        *Out++ = static_cast<char>(Code);
        return;
    }
    if (Code == QChar::ParagraphSeparator || Code == QChar::LineSeparator) {
        *Out++ = '\n';
        return;
    }
    if (QChar::isHighSurrogate(Code) && In != End && QChar::isLowSurrogate(*In))
        Code = QChar::surrogateToUcs4(static_cast<char16_t>(Code), *In++);
    else if (QChar::isSurrogate(Code))
        Code = QChar::ReplacementCharacter;
    if (Code < 0x800) {
        *Out++ = static_cast<char>(0xC0 | (Code >> 6));
    } else if (Code < 0x10000) {
        *Out++ = static_cast<char>(0xE0 | (Code >> 12));
        *Out++ = static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    } else { // two UTF-16 units make these four bytes
        *Out++ = static_cast<char>(0xF0 | (Code >> 18));
        *Out++ = static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
        *Out++ = static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    }
    *Out++ = static_cast<char>(0x80 | (Code & 0x3F));
}

// When the 16 UTF-16 units at In are all ASCII or line breaks, writes them to Out as 16 bytes,
// "\n" for each line break, and returns true; else writes nothing and returns false.
bool NarrowRun(const char16_t* In, char* Out) {
#if defined(__SSE2__)
    const __m128i One = _mm_set1_epi16(1);
    const __m128i Paragraph = _mm_set1_epi16(static_cast<short>(QChar::ParagraphSeparator));
    const __m128i Feed = _mm_set1_epi16('\n');
    __m128i Units[2];
    for (int Half = 0; Half < 2; ++Half) {
        const __m128i Unit = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In + 8 * Half));
        // U+2028 and U+2029 are the units that, with their lowest bit set, are U+2029.
        const __m128i Break = _mm_cmpeq_epi16(_mm_or_si128(Unit, One), Paragraph);
        Units[Half] = _mm_or_si128(_mm_andnot_si128(Break, Unit), _mm_and_si128(Break, Feed));
    }
    const __m128i High = _mm_and_si128(_mm_or_si128(Units[0], Units[1]), _mm_set1_epi16(-0x80));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(High, _mm_setzero_si128())) != 0xFFFF) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), _mm_packus_epi16(Units[0], Units[1]));
    return true;
#else
    char16_t Wide = 0;
    char Narrow[16];
    for (int Index = 0; Index < 16; ++Index) {
        const char16_t Unit = In[Index];
        const bool Break = Unit == QChar::ParagraphSeparator || Unit == QChar::LineSeparator;
        const char16_t Byte = Break ? u'\n' : Unit;
        Wide |= Byte;
        Narrow[Index] = static_cast<char>(Byte);
    }
    if (Wide >= 0x80) return false;
    std::memcpy(Out, Narrow, sizeof Narrow);
    return true;
#endif
}

// Writes Text as UTF-8 with "\n" for each line break to Out, which has room for three bytes
// per UTF-16 unit; a lone surrogate becomes U+FFFD. Returns the end of what was written.
char* WriteUtf8(QStringView Text, char* Out) {
    const char16_t* In = Text.utf16();
    const char16_t* const End = In + Text.size();
    // A list is ASCII and line breaks: a run of 16 units of those is narrowed at once, in
    // vector steps; a run with any other unit goes one character at a time. TMemo::Text on
    // 1M mixed lines (bench/window_bench): 14 ms against 31 ms one character at a time.
    while (End - In >= 16) {
        if (NarrowRun(In, Out)) {
            In += 16;
            Out += 16;
            continue;
        }
        for (const char16_t* const RunEnd = In + 16; In < RunEnd;)
            WriteUtf8Char(In, End, Out);
    }
    while (In != End)
        WriteUtf8Char(In, End, Out);
    return Out;
}

// The document's text as UTF-8, block by block: no copy of the whole text in UTF-16 is made.
std::string DocumentText(const QTextDocument& Document) {
    std::string Result;
    Result.reserve(static_cast<std::size_t>(Document.characterCount()));
    std::vector<char> Buffer;
    for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
        if (Block != Document.begin()) Result += '\n';
        const QString Text = Block.text();
        const auto Room = 3 * static_cast<std::size_t>(Text.size());
        if (Buffer.size() < Room) Buffer.resize(Room);
        Result.append(Buffer.data(), WriteUtf8(Text, Buffer.data()));
    }
    return Result;
}

// The text between positions From and To of Document, as UTF-8 with "\n" for line breaks.
std::string RangeText(QTextDocument& Document, int From, int To) {
    QTextCursor Cursor(&Document);
    Cursor.setPosition(From);
    Cursor.setPosition(To, QTextCursor::KeepAnchor);
    QString Text = Cursor.selectedText();
    Text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    return detail::ToStdString(Text);
}

// Pastes that leave the box with more characters than this replace its whole text, the edit
// history with it (see TMemoEdit::insertFromMimeData).
constexpr qsizetype LongPasteChars = qsizetype{1} << 20;

// The edit box; a pasted text is grouped into blocks as a set one is.
class TMemoEdit final : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    // Lets go of the text kept to undo a long paste: the text was set anew.
    void ForgetLongPaste() noexcept { UndoText.reset(); }

protected:
    // A paste that leaves a long text replaces the whole text and keeps the text before it as
    // the one step to undo, which an undo swaps back (so that a second one redoes the paste), as
    // the original platform's memo keeps one: Qt's history keeps the text each paste removes
    // for good, about 36 MB per paste over a 1M-line list, which the document's buffer holds
    // even once the history is cleared. Shorter pastes keep Qt's own history.
    void insertFromMimeData(const QMimeData* Source) override {
        if (isReadOnly() || !Source || !Source->hasText()) {
            QPlainTextEdit::insertFromMimeData(Source);
            return;
        }
        QTextCursor Cursor = textCursor();
        std::string Pasted = detail::ToStdString(Source->text());
        QTextDocument& Document = *document();
        const int Length = Document.characterCount() - 1; // without the last block's end
        const int Start = Cursor.selectionStart(), End = Cursor.selectionEnd();
        if (Length - (End - Start) + static_cast<qsizetype>(Pasted.size()) <= LongPasteChars) {
            InsertEditText(Cursor, Pasted);
            setTextCursor(Cursor);
            ensureCursorVisible();
            return;
        }
        // The text before, and the new one; over the whole text (Ctrl+A) the pasted text alone.
        std::string Previous, Now;
        if (Start == 0 && End == Length) {
            Previous = DocumentText(Document);
            Now = std::move(Pasted);
        } else {
            const std::string Before = RangeText(Document, 0, Start),
                              After = RangeText(Document, End, Length);
            Now.reserve(Before.size() + Pasted.size() + After.size());
            Now.append(Before).append(Pasted).append(After);
            Pasted = std::string();
            Previous.append(Before).append(RangeText(Document, Start, End)).append(After);
        }
        SetEditText(*this, Now);
        // The cursor after the pasted text: as far from the end as the selection's end was.
        Cursor = QTextCursor(&Document);
        Cursor.setPosition(Document.characterCount() - 1 - (Length - End));
        setTextCursor(Cursor);
        ensureCursorVisible();
        UndoText = std::move(Previous);
        UndoPosition = Start;
        document()->setModified(true);
    }

    // An undo with nothing left in Qt's history swaps the text kept by a long paste back.
    void keyPressEvent(QKeyEvent* Event) override {
        if (Event->matches(QKeySequence::Undo) && UndoLongPaste()) {
            Event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(Event);
    }

    void contextMenuEvent(QContextMenuEvent* Event) override {
        std::unique_ptr<QMenu> Menu(createStandardContextMenu(Event->pos()));
        if (UndoText && !document()->isUndoAvailable() && !isReadOnly())
            for (QAction* Action : Menu->actions())
                if (Action->objectName() == QLatin1String("edit-undo")) {
                    Action->setEnabled(true);
                    Action->disconnect();
                    connect(Action, &QAction::triggered, this, [this] { UndoLongPaste(); });
                }
        Menu->exec(Event->globalPos());
    }

    // The boxes hold plain text: a copy offers it alone. Qt's own copy also builds HTML,
    // Markdown and ODF from the selection, 7.2 s and 536 MB at the peak for a 1M-line list.
    QMimeData* createMimeDataFromSelection() const override {
        QString Text = textCursor().selectedText();
        Text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        Text.replace(QChar::LineSeparator, QLatin1Char('\n'));
        auto* Data = new QMimeData;
        Data->setText(Text);
        return Data;
    }

    // A triple-click selects the line clicked, with its line break, as it does in a short text
    // kept a block per line: Qt's own selects the block, 256 lines of a long text.
    void mouseDoubleClickEvent(QMouseEvent* Event) override {
        QPlainTextEdit::mouseDoubleClickEvent(Event);
        DoubleClicked.start();
        DoubleClickedAt = Event->position().toPoint();
    }
    void mousePressEvent(QMouseEvent* Event) override {
        const QPoint At = Event->position().toPoint();
        const bool Triple =
            Event->button() == Qt::LeftButton && DoubleClicked.isValid() &&
            DoubleClicked.elapsed() < QApplication::doubleClickInterval() &&
            (At - DoubleClickedAt).manhattanLength() < QApplication::startDragDistance();
        // Where the click lands, and the view, before Qt's own selection of the block moves it.
        const QTextCursor Clicked = cursorForPosition(At);
        const int Scrolled = verticalScrollBar()->value();
        QPlainTextEdit::mousePressEvent(Event);
        if (!Triple) return;
        DoubleClicked.invalidate();
        const QTextBlock Block = Clicked.block();
        const QString Text = Block.text();
        if (!Text.contains(QChar::LineSeparator)) return; // a block of one line: Qt's own
        const qsizetype Offset = Clicked.positionInBlock();
        const qsizetype Start =
            Offset == 0 ? 0 : Text.lastIndexOf(QChar::LineSeparator, Offset - 1) + 1;
        qsizetype End = Text.indexOf(QChar::LineSeparator, Offset);
        End = End < 0 ? Text.size() + (Block.next().isValid() ? 1 : 0) : End + 1;
        QTextCursor Line(document());
        Line.setPosition(Block.position() + static_cast<int>(Start));
        Line.setPosition(Block.position() + static_cast<int>(End), QTextCursor::KeepAnchor);
        setTextCursor(Line);
        verticalScrollBar()->setValue(Scrolled); // the line clicked stays where it was
    }

private:
    // Swaps the text kept by a long paste with the box's text, when Qt's history has nothing
    // left to undo; false when there is nothing to swap.
    bool UndoLongPaste() {
        if (!UndoText || document()->isUndoAvailable() || isReadOnly()) return false;
        std::string Now = DocumentText(*document());
        const int Position = textCursor().position();
        SetEditText(*this, *UndoText);
        QTextCursor Cursor(document());
        Cursor.setPosition(std::min(UndoPosition, document()->characterCount() - 1));
        setTextCursor(Cursor);
        ensureCursorVisible();
        UndoText = std::move(Now);
        UndoPosition = Position;
        document()->setModified(true);
        return true;
    }

    QElapsedTimer DoubleClicked;
    QPoint DoubleClickedAt;
    std::optional<std::string> UndoText; // the text a long paste replaced, to undo it
    int UndoPosition = 0;                // the cursor's place in it
};

struct TMemoImpl final : TControl::TImpl {
    explicit TMemoImpl(TMemoEdit* NativeEdit) : TImpl(NativeEdit), Edit(NativeEdit) {
        QObject::connect(Edit->document(), &QTextDocument::contentsChange, Edit, [this] {
            LineStarts.reset();
            ++Changes;
        });
    }

    // The document position of each line's first character, built when first asked for.
    const std::vector<int>& Lines() {
        if (LineStarts) return *LineStarts;
        std::vector<int> Starts;
        const QTextDocument& Document = *Edit->document();
        for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
            const int Position = Block.position();
            Starts.push_back(Position);
            const QString Text = Block.text();
            for (qsizetype Index = 0; Index < Text.size(); ++Index)
                if (Text[Index] == QChar::LineSeparator)
                    Starts.push_back(Position + static_cast<int>(Index) + 1);
        }
        // A break after the last line makes no empty line (nor does an empty text).
        const int Characters = Document.characterCount() - 1; // without the final separator
        if (!Starts.empty() && Starts.back() == Characters) Starts.pop_back();
        return LineStarts.emplace(std::move(Starts));
    }

    TMemoEdit* Edit;
    std::uint64_t Changes = 0; // changes of the document so far
    TScrollStyle ScrollBars = TScrollStyle::ssNone;
    bool WordWrap = true;
    bool WrapUpdatePending = false;
    std::optional<std::vector<int>> LineStarts;
};

TMemoImpl& MemoImpl(const TMemo& Memo) {
    return static_cast<TMemoImpl&>(Memo.Impl());
}

std::unique_ptr<TControl::TImpl> NewMemoImpl(TForm& Owner) {
    auto* Edit = new TMemoEdit(Owner.Impl().Widget.get());
    Edit->setTabChangesFocus(true);
    Edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return std::make_unique<TMemoImpl>(Edit);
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
    // one command then costs nothing. Across an error box the switch is made, as the box's
    // loop handles events: the edit lays out only the blocks in view, so off and on again
    // cost 6 ms on a 1M-line list (bench/window_bench): less than a scan for a line wide
    // enough to wrap (21 to 30 ms), so the switch is made whatever the lines.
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
    // Every character as typed (toPlainText would also turn no-break spaces into spaces).
    return DocumentText(*MemoImpl(*this).Edit->document());
}

void TMemo::ReadText(const std::function<void(std::string_view Lines)>& Read) const {
    // The blocks' text narrowed into a piece of about ReadPieceBytes at a time, read while it
    // is still in the cache: a click on Optimizar with 1M mixed lines takes 0.100 s against
    // 0.108 s with the whole text copied out first (bench/window_bench), the 17 MB copy's
    // 4300 page faults saved.
    constexpr std::size_t ReadPieceBytes = 64 * 1024;
    const TMemoImpl& Memo = MemoImpl(*this);
    const QTextDocument& Document = *Memo.Edit->document();
    const std::uint64_t Changes = Memo.Changes;
    std::vector<char> Piece(ReadPieceBytes);
    std::size_t Used = 0;
    const auto ReadPiece = [&] {
        Read(std::string_view(Piece.data(), Used));
        Used = 0;
        // The blocks are walked on after it: they must still be there.
        if (Memo.Changes != Changes)
            throw std::logic_error("TMemo::ReadText: the text changed while it was read");
    };
    for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
        const QString Text = Block.text();
        const std::size_t Room = 3 * static_cast<std::size_t>(Text.size()) + 1;
        if (Piece.size() - Used < Room) {
            if (Used > 0) ReadPiece();
            if (Piece.size() < Room) Piece.resize(Room);
        }
        Used = static_cast<std::size_t>(WriteUtf8(Text, Piece.data() + Used) - Piece.data());
        if (Block.next().isValid()) Piece[Used++] = '\n';
        if (Used >= ReadPieceBytes) ReadPiece();
    }
    if (Used > 0) ReadPiece();
}

void TMemo::SetText(std::string_view Text) {
    MemoImpl(*this).Edit->ForgetLongPaste();
    SetEditText(*MemoImpl(*this).Edit, Text);
}

std::size_t TMemo::LineCount() const {
    return MemoImpl(*this).Lines().size();
}

std::string TMemo::Line(std::size_t Index) const {
    TMemoImpl& Memo = MemoImpl(*this);
    const std::vector<int>& Starts = Memo.Lines();
    if (Index >= Starts.size())
        throw std::out_of_range("TMemo::Line: no line " + std::to_string(Index));
    const QTextBlock Block = Memo.Edit->document()->findBlock(Starts[Index]);
    const QString Text = Block.text();
    const qsizetype From = Starts[Index] - Block.position();
    qsizetype To = From;
    while (To < Text.size() && Text[To] != QChar::LineSeparator)
        ++To;
    return detail::ToStdString(Text.mid(From, To - From));
}

void TMemo::Clear() {
    MemoImpl(*this).Edit->ForgetLongPaste();
    MemoImpl(*this).Edit->clear();
}

std::string TMemo::SelText() const {
    const TMemoEdit& Edit = *MemoImpl(*this).Edit;
    const QTextCursor Cursor = Edit.textCursor();
    return RangeText(*Edit.document(), Cursor.selectionStart(), Cursor.selectionEnd());
}

void TMemo::AppendLines(std::string_view Lines) {
    if (Lines.empty()) return;
    AppendEditLines(*MemoImpl(*this).Edit,
                    [Lines](QTextCursor& At) { TEditTextInserter(Lines).Insert(At, Lines); });
}

void TMemo::AppendLines(std::size_t Lines, const TLineWriter& Write) {
    TMemoEdit& Edit = *MemoImpl(*this).Edit;
    // Converting the pieces on a second thread, a few ahead of the box taking them in, gained
    // nothing on the whole click: Optimizar on 1M mixed lines, 0.41, 0.35, 0.54 and 0.40 s
    // without it against 0.66, 0.38, 0.55 and 0.43 s with it (bench/window_bench, beside other
    // work), so the box takes them in on its own thread.
    // A piece of the text at a time, converted while it is still in the cache: a click on
    // Optimizar with 1M mixed lines (945488 result lines, 28.8 MB of text) takes 0.125 s
    // against 0.152 s with the result first written whole (bench/window_bench).
    std::string Piece(LineWriterRoom, '\0');
    std::size_t Written = Write(Piece.data(), Piece.size());
    if (Written == 0) return;
    AppendEditLines(Edit, [&](QTextCursor& At) {
        TEditTextInserter Inserter(Lines);
        do
            Inserter.Insert(At, std::string_view(Piece.data(), Written));
        while ((Written = Write(Piece.data(), Piece.size())) != 0);
    });
}

} // namespace zantel

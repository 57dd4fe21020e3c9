// SPDX-License-Identifier: MIT
// Lines from a file, a pipe or any source, read in large blocks, in memory that does not grow
// with the text: the one place where input is cut into lines.
#pragma once

#include "range_list_reader.h"
#include "range_types.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unistd.h>

namespace zantel::runtime {

// Reduces one line, fed in pieces of any size, to a short line that ReadRangeLine reads exactly
// as it reads the whole line (the same kind, the same entry), in memory that stays under
// MaxLength whatever is fed. The line reader uses it for lines too long to keep whole.
//
// Why the reading cannot change. A line is read as up to three fields: with a "/", the
// address before it and the prefix length after it; else with a "-", the address before the
// first "-" and the one after it; else one address. Until the "/" or the end comes, both
// readings are followed. The reduction only
//  - cuts the line at its first "#" (the rest is comment);
//  - shortens a run of codes 0..32 to its first RunKeep characters, then the first code other
//    than a space met after them if those were all spaces: a run is read only as present or
//    absent and as all spaces or not (trimming, the leading spaces of an integer, the spaces
//    around the "-"; anywhere else any run is an error);
//  - shortens a run of "0" to RunKeep (16) zeros: leading zeros change no value; behind a
//    nonzero digit 16 zeros still overflow 32 bits (decimal and hexadecimal alike), so an
//    out-of-range number stays out of range; "00x1" keeps two zeros, so it never becomes the
//    hexadecimal "0x1"; an IPv6 group of five or more hex digits stays too long;
//  - drops, after its first RunKeep characters, the text that follows the fourth "." of an
//    address in every reading still open (that text is ignored), keeping the "/" and the
//    first "-" that shape the line;
//  - gives up on a line as bad (it is then handed on as "!") once one of its fields holds more
//    than FieldLimit characters after the shortening above, far more than the longest valid
//    address, IPv4 or IPv6 ("ffff:...:ffff", "::ffff:1.2.3.4") or prefix length, can hold.
// The fuzz target fuzz_long_line checks the reduced line against the whole for every line.
class TLineCompactor {
public:
    static constexpr std::size_t RunKeep = 16;
    static constexpr std::size_t FieldLimit = 256;
    // The longest reduced line: three fields, each with its runs, dots and separators, and
    // two stretches of ignored text.
    static constexpr std::size_t MaxLength = 3 * 4 * (FieldLimit + 2) + 4 * RunKeep + 16;

    TLineCompactor() { Reduced.reserve(MaxLength); }

    // Starts a new line.
    void Reset() noexcept;
    // Takes the next characters of the line (no line break among them).
    void Feed(std::string_view Piece);
    // The reduced line, valid until the next Reset or Feed.
    std::string_view Line() const noexcept;

private:
    void Take(char C);
    std::size_t Keep(char C); // appends C or its run's share of it; returns what was appended

    std::string Reduced;
    enum class TRun : unsigned char { None, Blank, Zero } Run = TRun::None;
    std::size_t RunLength = 0;
    bool RunHasOther = false; // a code other than a space was kept from this blank run
    std::size_t IgnoredKept = 0;
    unsigned Dots = 0, DotsAfterDash = 0; // counted up to 4
    std::size_t FieldLength = 0, DashFieldLength = 0, PrefixLength = 0;
    bool Comment = false, Bad = false, Dash = false, Slash = false;
    bool SlashReadingBad = false, DashReadingBad = false;
};

// Where a TLineReader's reading starts: the number of the line before its first, and whether
// it is the start of a file, where a byte-order mark is skipped.
struct TReadStart {
    std::uint64_t LineNumber = 0;
    bool FileStart = true;
};

// A file descriptor as a source of TLineReader: read(2), retried when a signal interrupts it.
struct TFdSource {
    int Fd;
    std::ptrdiff_t operator()(char* Data, std::size_t Room) const noexcept {
        for (;;) {
#if defined(_WIN32)
            const auto Count =
                ::read(Fd, Data, static_cast<unsigned>(std::min<std::size_t>(Room, 1u << 30)));
#else
            const ssize_t Count = ::read(Fd, Data, Room);
#endif
            if (Count >= 0) return Count;
            if (errno != EINTR) return -errno;
        }
    }
};

// Line without the CR at its end, if any.
inline std::string_view WithoutCr(std::string_view Line) noexcept {
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    return Line;
}

// Reads the lines of Text, each ended by "\n", counting them on LineNumber: the entries of runs
// of common lines (ReadPlainLines) come to OnEntries(Entries, Count) for IPv4 and, with
// OnEntries6 not null, to (*OnEntries6)(Entries, Count) for IPv6, a batch of up to Room at a
// time, read into Batch and Batch6 (Batch6 null: IPv6 lines come to OnLine); every other line,
// without its line break and the CR before it, to OnLine(Line, LineNumber). All in line order.
template <class TOnEntries, class TOnEntries6Ptr, class TOnLine>
void ReadEntryLines(std::string_view Text, std::uint64_t& LineNumber, TRange* Batch,
                    TRange6* Batch6, std::size_t Room, TOnEntries&& OnEntries,
                    TOnEntries6Ptr OnEntries6, TOnLine&& OnLine) {
    constexpr bool With6 = !std::is_same_v<TOnEntries6Ptr, std::nullptr_t>;
    while (!Text.empty()) {
        const TPlainLines Taken = ReadPlainLines(Text, Batch, With6 ? Batch6 : nullptr, Room);
        if (Taken.Entries4 > 0) OnEntries(static_cast<const TRange*>(Batch), Taken.Entries4);
        if constexpr (With6)
            if (Taken.Entries6 > 0)
                (*OnEntries6)(static_cast<const TRange6*>(Batch6), Taken.Entries6);
        LineNumber += Taken.Lines;
        Text.remove_prefix(Taken.Length);
        if (Text.empty() || Taken.Entries4 + Taken.Entries6 == Room) continue;
        // A line the common forms do not cover: read by the full rules.
        const std::size_t Break = Text.find('\n');
        OnLine(WithoutCr(Text.substr(0, Break)), ++LineNumber);
        Text.remove_prefix(Break + 1);
    }
}

// Splits what a source delivers into lines, one block-sized read at a time, so the memory
// taken is the block, not the text: a line longer than LongLine is finished by a
// TLineCompactor rather than kept whole.
class TLineReader {
public:
    explicit TLineReader(std::size_t ABlockSize, std::size_t ALongLine = std::size_t{1} << 16);

    // Reads what Read delivers to its end and calls OnLine(Line, LineNumber) for each line,
    // without its LF and the CR before it, numbered from 1 (a line longer than LongLine comes
    // reduced, reading the same). Read(Data, Room) stores up to Room bytes at Data and returns
    // their count, 0 at the end, or a negated errno. A UTF-8 byte-order mark at the start is
    // skipped; a last line without a line break counts; every other byte, NUL included, belongs
    // to its line. BeforeRead() runs before each read, which may wait for a slow writer: the
    // place to let out what the lines so far have to say. Returns 0, or the errno of the read
    // that failed (lines before it were delivered).
    template <class TRead, class TOnLine, class TBeforeRead>
    int ReadFrom(TRead&& Read, TOnLine&& OnLine, TBeforeRead&& BeforeRead) {
        return ReadBlocksFrom(
            Read,
            [&](std::string_view Text, std::uint64_t& LineNumber) {
                while (!Text.empty()) {
                    const std::size_t Break = Text.find('\n');
                    OnLine(WithoutCr(Text.substr(0, Break)), ++LineNumber);
                    Text.remove_prefix(Break + 1);
                }
            },
            OnLine, BeforeRead);
    }

    // Reads like ReadFrom, but hands the common lines over already read, in batches
    // (ReadEntryLines): OnEntries(const TRange* Entries, std::size_t Count) for the entries of
    // IPv4 lines that ReadPlainLines takes, (*OnEntries6)(Entries, Count) the same for IPv6 (with
    // OnEntries6 null, IPv6 lines come to OnLine), OnLine(Line, LineNumber) every other line, to
    // be read by the full rules. Batches and lines come in line order.
    template <class TRead, class TOnEntries, class TOnEntries6Ptr, class TOnLine, class TBeforeRead>
    int ReadEntriesFrom(TRead&& Read, TOnEntries&& OnEntries, TOnEntries6Ptr OnEntries6,
                        TOnLine&& OnLine, TBeforeRead&& BeforeRead, TReadStart Start = {});

    // The core of all the above: OnLines(Text, LineNumber) takes Text, whole lines each ended
    // by "\n" (a CR before it still there), and counts them on LineNumber, which holds the
    // number of the line before Text's first; OnLine(Line, LineNumber) takes a line that is not
    // among them (one reduced from a long line, or the last line without a line break), without
    // its line break and the CR before it.
    template <class TRead, class TOnLines, class TOnLine, class TBeforeRead>
    int ReadBlocksFrom(TRead&& Read, TOnLines&& OnLines, TOnLine&& OnLine, TBeforeRead&& BeforeRead,
                       TReadStart Start = {});

    // The number of the last line the last reading delivered.
    std::uint64_t LastLineNumber() const noexcept { return LastLine; }

    // Entries a batch holds.
    static constexpr std::size_t BatchEntries = 4096;

private:
    std::size_t Capacity;
    std::size_t LongLine;
    std::unique_ptr<char[]> Buffer;
    TLineCompactor Compactor;
    // Allocated, not constructed: a batch's pages are touched only by the entries stored, so an
    // IPv4 list pays no memory for the IPv6 batch.
    struct TFreeBatch {
        template <class TEntry> void operator()(TEntry* Entries) const noexcept {
            std::allocator<TEntry>().deallocate(Entries, BatchEntries);
        }
    };
    std::unique_ptr<TRange[], TFreeBatch> Batch;
    std::unique_ptr<TRange6[], TFreeBatch> Batch6;
    std::uint64_t LastLine = 0;
};

// An upper bound of the entries a regular file of Size bytes can yield: an entry's line holds
// at least "0.0.0.0" and, but for the last, its line break.
inline std::uint64_t MaxEntriesInText(std::uint64_t Size) noexcept {
    return (Size + 1) / 8;
}

// The last "\n" of the Size bytes at Text, or null.
inline const void* LastLineBreak(const char* Text, std::size_t Size) noexcept {
#if defined(__GLIBC__)
    return ::memrchr(Text, '\n', Size);
#else
    while (Size > 0)
        if (Text[--Size] == '\n') return Text + Size;
    return nullptr;
#endif
}

template <class TRead, class TOnLines, class TOnLine, class TBeforeRead>
int TLineReader::ReadBlocksFrom(TRead&& Read, TOnLines&& OnLines, TOnLine&& OnLine,
                                TBeforeRead&& BeforeRead, TReadStart Start) {
    static constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";
    char* const Data = Buffer.get();
    std::size_t Begin = 0, End = 0; // the bytes not yet delivered
    std::size_t Searched = 0;       // Data[Begin, Searched) holds no line break
    std::uint64_t& LineNumber = LastLine;
    LineNumber = Start.LineNumber;
    bool AtStart = Start.FileStart, Long = false;
    for (;;) {
        if (!Long && End - Begin >= LongLine) { // too long to keep: reduce it from here on
            Compactor.Reset();
            Compactor.Feed(std::string_view(Data + Begin, End - Begin));
            Long = true;
            Begin = Searched = End;
        }
        if (Begin > 0) { // keep the partial line, at the front
            std::memmove(Data, Data + Begin, End - Begin);
            End -= Begin;
            Searched -= Begin;
            Begin = 0;
        }
        BeforeRead();
        const std::ptrdiff_t Count = Read(Data + End, Capacity - End);
        if (Count < 0) return static_cast<int>(-Count);
        End += static_cast<std::size_t>(Count);
        if (AtStart) { // a pipe may deliver the mark in pieces
            if (End < 3 && Count > 0) continue;
            if (End >= 3 && std::memcmp(Data, ByteOrderMark, 3) == 0) Begin = Searched = 3;
            AtStart = false;
        }
        // Only the new bytes are searched: a long line costs one pass, however it arrives.
        const char* P = Data + Begin;
        const char* Search = Data + Searched;
        const char* const Stop = Data + End;
        if (Long) {
            const void* const Found =
                std::memchr(Search, '\n', static_cast<std::size_t>(Stop - Search));
            const char* const LineEnd = Found ? static_cast<const char*>(Found) : Stop;
            Compactor.Feed(std::string_view(P, static_cast<std::size_t>(LineEnd - P)));
            if (Found) {
                OnLine(Compactor.Line(), ++LineNumber);
                Long = false;
            }
            P = Search = Found ? LineEnd + 1 : Stop;
        }
        // Every whole line at hand goes in one piece: up to the last line break.
        if (const void* const Last =
                LastLineBreak(Search, static_cast<std::size_t>(Stop - Search))) {
            const char* const Lines = P;
            P = static_cast<const char*>(Last) + 1;
            OnLines(std::string_view(Lines, static_cast<std::size_t>(P - Lines)), LineNumber);
        }
        Begin = static_cast<std::size_t>(P - Data);
        Searched = End;
        if (Count == 0) break;
    }
    if (Long) {
        OnLine(Compactor.Line(), ++LineNumber);
    } else if (Begin < End) {
        OnLine(WithoutCr(std::string_view(Data + Begin, End - Begin)), ++LineNumber);
    }
    return 0;
}

template <class TRead, class TOnEntries, class TOnEntries6Ptr, class TOnLine, class TBeforeRead>
int TLineReader::ReadEntriesFrom(TRead&& Read, TOnEntries&& OnEntries, TOnEntries6Ptr OnEntries6,
                                 TOnLine&& OnLine, TBeforeRead&& BeforeRead, TReadStart Start) {
    constexpr bool With6 = !std::is_same_v<TOnEntries6Ptr, std::nullptr_t>;
    if (!Batch) Batch.reset(std::allocator<TRange>().allocate(BatchEntries));
    if (With6 && !Batch6) Batch6.reset(std::allocator<TRange6>().allocate(BatchEntries));
    TRange6* const Out6 = With6 ? Batch6.get() : nullptr;
    return ReadBlocksFrom(
        Read,
        [&](std::string_view Text, std::uint64_t& LineNumber) {
            ReadEntryLines(Text, LineNumber, Batch.get(), Out6, BatchEntries, OnEntries, OnEntries6,
                           OnLine);
        },
        OnLine, BeforeRead, Start);
}

// A part of a file from Offset on, read with pread(2), so that two readers of one file do not
// share its offset: up to Stop, or to the end when Stop is 0.
struct TPreadSource {
    int Fd;
    std::uint64_t Offset;
    std::uint64_t Stop = 0;
    std::ptrdiff_t operator()(char* Data, std::size_t Room) noexcept;
};

} // namespace zantel::runtime

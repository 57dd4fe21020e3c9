// SPDX-License-Identifier: MIT
// Range list reader: turns typed lines into range entries, reporting each bad line by number.
#pragma once

#include "range_types.h"

#include <concepts>
#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace zantel {

// What one line holds once its comment is cut and it is trimmed.
enum class TLineKind {
    Blank, // nothing left: skipped, never reported
    Entry, // an address, a prefix block or a range; the entry is filled in
    Bad,   // cannot be read: to be reported
};

// Reads one line (without its line break): the text before the first "#", trimmed of codes
// 0..32 at both ends, as "a.b.c.d/n", "a.b.c.d - e.f.g.h" or "a.b.c.d". On Entry, First <= Last.
// An IPv6 line is Bad here. Never throws; the streaming readers call it directly.
TLineKind ReadRangeLine(std::string_view Line, TRange& Entry) noexcept;

// The same line rules for IPv6 alone: "addr/n" (n plain decimal 0..128, host bits cleared),
// "a - b" and "addr", addresses as StrToAddr6 reads them. An IPv4 line is Bad here.
TLineKind ReadRangeLine(std::string_view Line, TRange6& Entry) noexcept;

// What one line of either family holds.
enum class TLineKind46 {
    Blank,  // nothing left: skipped, never reported
    Entry4, // an IPv4 entry; Entry4 is filled in
    Entry6, // an IPv6 entry; Entry6 is filled in
    Bad,    // cannot be read as either family (a range whose sides differ in family included)
};

// Reads one line of either family by the same line rules: every line ReadRangeLine(Line, TRange&)
// takes gives Entry4 with the same entry, every line the IPv6 overload takes gives Entry6 with
// the same entry, and no line is both. The other entry is left unspecified. Never throws.
TLineKind46 ReadRangeLine46(std::string_view Line, TRange& Entry4, TRange6& Entry6) noexcept;

// What ReadPlainLines took from the start of a text.
struct TPlainLines {
    std::size_t Length = 0;   // characters taken: whole lines, each with its line break
    std::size_t Lines = 0;    // lines taken, blank ones included
    std::size_t Entries4 = 0; // entries stored at Out4
    std::size_t Entries6 = 0; // entries stored at Out6
};

// Reads the lines at the start of Text in one pass, for as long as each is a common line
// ending in "\n" or "\r\n": empty, or a plain IPv4 line ("a.b.c.d", "a.b.c.d/n",
// "a.b.c.d - e.f.g.h" with at most one space on either side of the "-"), or, when Out6 is not
// null, the same forms of IPv6. Each entry goes to Out4 or Out6 in line order, each holding room
// for Room entries; it stops once Room entries are stored in all, or at the first other line,
// which is left, with all after it, to ReadRangeLine or ReadRangeLine46. Every line it takes gives
// exactly what those give for it without its line break (Out6 null: ReadRangeLine; else
// ReadRangeLine46). Never throws. The line ends are found by the reading itself, with no search
// and no call per line: 1M mixed lines in 32 ms where a memchr and ReadRangeLine per line took
// 43 (portable reading; the vector one, on x86 with SSSE3, takes 11.4).
TPlainLines ReadPlainLines(std::string_view Text, TRange* Out4, TRange6* Out6,
                           std::size_t Room) noexcept;

// ReadPlainLines for IPv4 alone (Out6 null), marking each entry: HostBits4[I] tells whether the
// line of Out4[I] is a prefix block whose address has host bits set ("10.0.0.1/8", read as
// 10.0.0.0/8), as the address read by the full rules differs from the block's first.
TPlainLines ReadPlainLines4(std::string_view Text, TRange* Out4, bool* HostBits4,
                            std::size_t Room) noexcept;

namespace detail {
// ReadPlainLines and ReadPlainLines4 without their vector instructions, whatever the CPU: the
// same results, for the fuzz target to hold the two against each other.
TPlainLines ReadPlainLinesPortable(std::string_view Text, TRange* Out4, TRange6* Out6,
                                   std::size_t Room) noexcept;
TPlainLines ReadPlainLines4Portable(std::string_view Text, TRange* Out4, bool* HostBits4,
                                    std::size_t Room) noexcept;
} // namespace detail

// The failure of a range line whose end lies below its start. Like every line failure it is
// reported by line number only; its text is never shown.
class EInvalidRange : public std::runtime_error {
public:
    EInvalidRange() : std::runtime_error("Range inválida") {}
};

// The throwing form of ReadRangeLine, for callers that want the failure itself: false for a
// blank line; throws EInvalidRange for an end below its start, else EConvertError.
bool ParseRangeLine(std::string_view Line, TRange& Entry);

// A source of input lines: the count is taken once, then each line is fetched by its index.
// A std::vector<std::string> is one; TTextLines below is another.
template <class T>
concept LineSource = requires(const T& Lines, std::size_t Index) {
    { Lines.size() } -> std::convertible_to<std::size_t>;
    { Lines[Index] } -> std::convertible_to<std::string_view>;
};

// Empties List, then appends one entry per good line, in line order. OnLineError(LineNumber)
// is called for each bad line (1-based, counting every line) before the next line is read.
// A failure of a line never leaves the reader; running out of memory is no failure of a line
// and does (std::bad_alloc from List's growth, List holding the entries read so far), as
// does whatever OnLineError throws. For a TRangeList the lines are IPv4 and an IPv6 line is
// bad; for a TRangeList6 the other way round.
template <LineSource TLines, class TAddr, class TOnLineError>
void ReadRangeList(const TLines& Lines, std::vector<TBasicRange<TAddr>>& List,
                   TOnLineError&& OnLineError) {
    List.clear();
    const std::size_t Count = Lines.size();
    for (std::size_t Index = 0; Index < Count; ++Index) {
        TBasicRange<TAddr> Entry;
        const TLineKind Kind = ReadRangeLine(std::string_view(Lines[Index]), Entry);
        if (Kind == TLineKind::Entry)
            List.push_back(Entry);
        else if (Kind == TLineKind::Bad)
            OnLineError(Index + 1);
    }
}

// Reads lines of both families: empties both lists, then appends each IPv4 entry to List4 and
// each IPv6 entry to List6, in line order. OnLineError(LineNumber) as for ReadRangeList. Only a
// failure to grow a list (std::bad_alloc) or OnLineError itself leaves the reader: running out of
// memory is not a failure of a line.
template <LineSource TLines, class TOnLineError>
void ReadRangeList46(const TLines& Lines, TRangeList& List4, TRangeList6& List6,
                     TOnLineError&& OnLineError) {
    List4.clear();
    List6.clear();
    const std::size_t Count = Lines.size();
    for (std::size_t Index = 0; Index < Count; ++Index) {
        TRange Entry4;
        TRange6 Entry6;
        switch (ReadRangeLine46(std::string_view(Lines[Index]), Entry4, Entry6)) {
        case TLineKind46::Blank:
            break;
        case TLineKind46::Entry4:
            List4.push_back(Entry4);
            break;
        case TLineKind46::Entry6:
            List6.push_back(Entry6);
            break;
        case TLineKind46::Bad:
            OnLineError(Index + 1);
            break;
        }
    }
}

// Reads the lines of Text, split as TTextLines splits them, and appends their entries to List,
// the lines numbered on from Lines, the number of lines read before: the same entries in the
// same order and the same bad lines reported by number as ReadRangeList over all the lines.
// Returns Lines and the lines of Text. A text read a piece of whole lines at a time (each
// piece but the last ending in a line break) gives what the whole text gives.
template <class TOnLineError>
std::size_t AppendRangeText(std::string_view Text, TRangeList& List, std::size_t Lines,
                            TOnLineError&& OnLineError) {
    TRange Batch[512];
    constexpr std::size_t Room = sizeof Batch / sizeof Batch[0];
    std::size_t LineNumber = Lines;
    while (!Text.empty()) {
        const TPlainLines Taken = ReadPlainLines(Text, Batch, nullptr, Room);
        List.insert(List.end(), Batch, Batch + Taken.Entries4);
        LineNumber += Taken.Lines;
        Text.remove_prefix(Taken.Length);
        if (Text.empty() || Taken.Entries4 == Room) continue;
        // A line the common forms leave: by the full rules.
        const std::size_t Break = Text.find('\n');
        std::string_view Line = Text.substr(0, Break);
        Text.remove_prefix(Break == std::string_view::npos ? Text.size() : Break + 1);
        if (Break != std::string_view::npos && !Line.empty() && Line.back() == '\r')
            Line.remove_suffix(1);
        TRange Entry;
        const TLineKind Kind = ReadRangeLine(Line, Entry);
        ++LineNumber;
        if (Kind == TLineKind::Entry)
            List.push_back(Entry);
        else if (Kind == TLineKind::Bad)
            OnLineError(LineNumber);
    }
    return LineNumber;
}

// Reads the lines of Text, split as TTextLines splits them, exactly as
// ReadRangeList(TTextLines(Text), List, OnLineError) does: the same entries in the same order
// and the same bad lines reported by number, but with the common lines read a batch at a time
// (ReadPlainLines) and no table of line starts. On 1M mixed lines: 17.5 ms against 42.
template <class TOnLineError>
void ReadRangeText(std::string_view Text, TRangeList& List, TOnLineError&& OnLineError) {
    List.clear();
    AppendRangeText(Text, List, 0, OnLineError);
}

// A zero-copy view of the lines of one text buffer. Lines end at LF, with an optional CR before
// it; a last line without a line break counts, and a text that ends in a line break has no empty
// line after it. The buffer must outlive the view.
class TTextLines {
public:
    TTextLines() = default;
    explicit TTextLines(std::string_view Buffer);

    std::size_t size() const noexcept { return Starts.size(); }
    std::string_view operator[](std::size_t Index) const noexcept;

private:
    std::string_view Text;
    std::vector<std::size_t> Starts; // offset of each line's first character
};

} // namespace zantel

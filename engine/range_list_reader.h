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
// Never throws; the streaming readers call it directly.
TLineKind ReadRangeLine(std::string_view Line, TRange& Entry) noexcept;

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
// does whatever OnLineError throws.
template <LineSource TLines, class TOnLineError>
void ReadRangeList(const TLines& Lines, TRangeList& List, TOnLineError&& OnLineError) {
    List.clear();
    const std::size_t Count = Lines.size();
    for (std::size_t Index = 0; Index < Count; ++Index) {
        TRange Entry;
        const TLineKind Kind = ReadRangeLine(std::string_view(Lines[Index]), Entry);
        if (Kind == TLineKind::Entry)
            List.push_back(Entry);
        else if (Kind == TLineKind::Bad)
            OnLineError(Index + 1);
    }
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

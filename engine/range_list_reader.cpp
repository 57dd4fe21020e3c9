#include "range_list_reader.h"

#include "address_text.h"
#include "plain_address.h"

#include <cstdint>
#include <cstring>

namespace zantel {

namespace detail {

inline bool IsTrimmed(char C) noexcept {
    return static_cast<unsigned char>(C) <= 32;
}

inline std::string_view Trim(std::string_view Text) noexcept {
    std::size_t Begin = 0, End = Text.size();
    while (Begin < End && IsTrimmed(Text[Begin]))
        ++Begin;
    while (End > Begin && IsTrimmed(Text[End - 1]))
        --End;
    return Text.substr(Begin, End - Begin);
}

// The characters that shape a line: "#", "/" and "-". A table, so that the scan for them costs
// one well-predicted test per character.
struct TMarkerTable {
    bool Table[256];

    constexpr TMarkerTable() : Table{} {
        for (const char C : {'#', '/', '-'})
            Table[static_cast<unsigned char>(C)] = true;
    }
    constexpr bool operator[](unsigned char C) const noexcept { return Table[C]; }
};

constexpr TMarkerTable IsMarker;

// The common lines, read in one pass: "a.b.c.d", "a.b.c.d/n" (n of one or two digits, at most
// 32) and "a.b.c.d - e.f.g.h" (spaces around the "-" optional, e.f.g.h not below a.b.c.d), with
// plain addresses (plain_address.h) and nothing before or after. These read here exactly as by
// the full rules below. Returns false, deciding nothing, for every other line.
inline bool ReadPlainLine(std::string_view Line, TRange& Entry) noexcept {
    const auto* P = reinterpret_cast<const unsigned char*>(Line.data());
    const auto* const End = P + Line.size();
    TAddress First;
    if (!ReadPlainAddress(P, End, First)) return false;
    if (P == End) {
        Entry = {First, First};
        return true;
    }
    if (*P == '/') {
        const auto Digits = End - ++P;
        if (Digits != 1 && Digits != 2) return false;
        const unsigned D0 = P[0] - 48u, D1 = Digits == 2 ? P[1] - 48u : 0u;
        if (D0 > 9 || D1 > 9) return false;
        const unsigned Length = Digits == 2 ? D0 * 10 + D1 : D0;
        if (Length > 32) return false;
        const TAddress HostMask = Length == 32 ? 0 : MaxAddress >> Length;
        Entry.First = First & ~HostMask;
        Entry.Last = Entry.First | HostMask;
        return true;
    }
    while (P != End && *P == ' ')
        ++P;
    if (P == End || *P++ != '-') return false;
    while (P != End && *P == ' ')
        ++P;
    TAddress Last;
    if (!ReadPlainAddress(P, End, Last) || P != End || Last < First) return false;
    Entry = {First, Last};
    return true;
}

} // namespace detail

TLineKind ReadRangeLine(std::string_view Line, TRange& Entry) noexcept {
    if (detail::ReadPlainLine(Line, Entry)) return TLineKind::Entry;

    // One pass finds the comment and the first "/" and "-" before it; trimming removes neither,
    // so their places hold for the trimmed text as well.
    std::size_t Slash = std::string_view::npos, Dash = std::string_view::npos;
    for (std::size_t I = 0; I < Line.size(); ++I) {
        const char C = Line[I];
        if (!detail::IsMarker[static_cast<unsigned char>(C)]) continue; // the most of every line
        if (C == '#') {
            Line = Line.substr(0, I);
            break;
        }
        if (C == '/' && Slash == std::string_view::npos) Slash = I;
        if (C == '-' && Dash == std::string_view::npos) Dash = I;
    }
    const std::string_view Untrimmed = Line;
    Line = detail::Trim(Line);
    if (Line.empty()) return TLineKind::Blank;
    const auto Lead = static_cast<std::size_t>(Line.data() - Untrimmed.data());

    if (Slash != std::string_view::npos) {
        Slash -= Lead;
        // The address part is not trimmed: a space before the "/" falls into the fourth octet.
        std::int32_t Length;
        TAddress Address;
        if (!TryParseIntegerText(Line.substr(Slash + 1), Length) || Length < 0 || Length > 32 ||
            !TryStrToAddr(Line.substr(0, Slash), Address))
            return TLineKind::Bad;
        // Shifting a 32-bit value by 32 is undefined, hence the separate /32 case.
        const TAddress HostMask = Length == 32 ? 0 : MaxAddress >> Length;
        Entry.First = Address & ~HostMask;
        Entry.Last = Entry.First | HostMask;
        return TLineKind::Entry;
    }
    if (Dash != std::string_view::npos) {
        Dash -= Lead;
        TAddress First, Last;
        if (!TryStrToAddr(detail::Trim(Line.substr(0, Dash)), First) ||
            !TryStrToAddr(detail::Trim(Line.substr(Dash + 1)), Last) || Last < First)
            return TLineKind::Bad; // EInvalidRange when only the order is wrong
        Entry = {First, Last};
        return TLineKind::Entry;
    }
    TAddress Address;
    if (!TryStrToAddr(Line, Address)) return TLineKind::Bad;
    Entry = {Address, Address};
    return TLineKind::Entry;
}

bool ParseRangeLine(std::string_view Line, TRange& Entry) {
    switch (ReadRangeLine(Line, Entry)) {
    case TLineKind::Blank:
        return false;
    case TLineKind::Entry:
        return true;
    case TLineKind::Bad:
        break;
    }
    // Tell an inverted range from a text that fails, the way the line was read: no "/", a "-"
    // with an address on each side.
    Line = detail::Trim(Line.substr(0, Line.find('#')));
    TAddress First, Last;
    if (const std::size_t Dash = Line.find('-');
        Line.find('/') == std::string_view::npos && Dash != std::string_view::npos &&
        TryStrToAddr(detail::Trim(Line.substr(0, Dash)), First) &&
        TryStrToAddr(detail::Trim(Line.substr(Dash + 1)), Last))
        throw EInvalidRange();
    throw EConvertError("not a range line");
}

TTextLines::TTextLines(std::string_view Buffer) : Text(Buffer) {
    const char* const Begin = Text.data();
    const char* const End = Begin + Text.size();
    const char* P = Begin;
    while (P != End) {
        Starts.push_back(static_cast<std::size_t>(P - Begin));
        const void* Newline = std::memchr(P, '\n', static_cast<std::size_t>(End - P));
        if (!Newline) break;
        P = static_cast<const char*>(Newline) + 1;
    }
}

std::string_view TTextLines::operator[](std::size_t Index) const noexcept {
    const std::size_t Begin = Starts[Index];
    const std::size_t End = Index + 1 < Starts.size() ? Starts[Index + 1] : Text.size();
    std::string_view Line = Text.substr(Begin, End - Begin);
    if (!Line.empty() && Line.back() == '\n') {
        Line.remove_suffix(1);
        if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    }
    return Line;
}

} // namespace zantel

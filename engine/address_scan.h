// SPDX-License-Identifier: MIT
// Addresses found in free text (log lines, CSV fields): where each lies and its value, by the
// field rules of grepcidr(1), so that the same lines of a log are found to hold an address.
//
// What counts as an address. The text is walked from its start. At a position that looks like
// the start of an IPv4 address (a digit with a "." one, two or three characters after it), the
// field from there runs over letters, digits and "."; at one that looks like the start of an
// IPv6 address (a hexadecimal digit with a ":" within the next five characters, the run
// between being hexadecimal digits, or "::" and a hexadecimal digit), over letters, digits, "."
// and ":". The field is an address when it reads whole as one (IPv4: four decimal octets of
// at most 255 without leading zeros; IPv6: the RFC 4291 text, with an embedded dotted quad
// by the same octet rule), and the walk goes on after the field either way, so that
// "4.3.2.1.in-addr", "1.2.3.4.5" or "a1b2::x" are never read as addresses, nor any part of
// them. The IPv4 test comes first at each position. The start of a field is not bounded:
// "ip1.2.3.4" holds 1.2.3.4, and "1234.5.6.7" holds 234.5.6.7, as for grepcidr.
#pragma once

#include "range_types.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zantel {

// Which families a scan looks for; a family not looked for is never found, and its fields are
// not skipped (as grepcidr does with a list that holds no entry of that family).
struct TScanFamilies {
    bool Find4 = true;
    bool Find6 = true;
};

// One address found: where its text lies in the scanned text, and its value.
struct TTextAddress {
    std::size_t Begin = 0; // offset of its first character
    std::size_t End = 0;   // offset past its last
    bool Is6 = false;
    TAddress Address4 = 0;
    TAddress6 Address6{};
};

// Where a scan goes on from: the offset of the next position to look at, and the field it is
// inside of when a piece of a long line ended within a field too long to be an address (4 or
// 6, else 0).
struct TScanState {
    std::size_t From = 0;
    unsigned char Skipping = 0;
};

// Characters a piece must have past Limit when it does not end its line: room to tell any
// field that starts before Limit from an address (the longest IPv6 text, 45, and the hint's
// look ahead).
inline constexpr std::size_t ScanLookAhead = 64;

// Finds the next address in Text from State on, at a position before Limit (<= Text.size()).
// Text ends the line when EndsLine; else Limit is at most Text.size() - ScanLookAhead, and a
// field that runs to Text's end is too long to be an address and is skipped on into the next
// piece (State.Skipping). Readable says how many bytes from Text.data() may be read (at least
// Text.size()): those past Text.size() are never looked at, but let the vector search read
// whole blocks. Returns true with Found filled and State past the address; false when there
// is none before Limit, State then at the first position not yet looked at (or Text's end).
bool FindAddress(std::string_view Text, std::size_t Readable, std::size_t Limit, bool EndsLine,
                 TScanFamilies Families, TScanState& State, TTextAddress& Found) noexcept;

// FindAddress over a whole line.
inline bool FindAddress(std::string_view Line, std::size_t Readable, TScanFamilies Families,
                        TScanState& State, TTextAddress& Found) noexcept {
    return FindAddress(Line, Readable, Line.size(), true, Families, State, Found);
}

// The classes of a block of text's characters, one bit per character and 64 to a word, made in
// one pass over the block so that a scan of each of its lines then moves by whole words: where
// the hints stand, which characters continue an IPv4 field and an IPv6 one, and where the ":"
// are.
class TScanMasks {
public:
    // Makes the masks of Text for Families; Readable bytes from Text.data() may be read (at least
    // Text.size(); those past it are never looked at, but let an address be read where it lies).
    // The vector pass runs unless AllowVectorCode(false); its portable twin gives the same masks.
    void Build(std::string_view Text, std::size_t Readable, TScanFamilies Families);

    // The same, by the portable pass whatever the CPU or AllowVectorCode.
    void BuildPortable(std::string_view Text, std::size_t Readable, TScanFamilies Families);

    struct TWord {
        std::uint64_t Hint = 0;             // Hint4 | Hint6
        std::uint64_t Hint4 = 0, Hint6 = 0; // grepcidr's hints, looking past a line's end
        std::uint64_t Field4 = 0, Field6 = 0, Colon = 0;
    };

    const unsigned char* Data = nullptr;
    std::size_t Size = 0, Readable = 0;
    TScanFamilies Families;
    std::vector<TWord> Words; // one past the text's last character's word, all clear
};

// FindAddress over Line, a whole line or field lying within the text that Masks were made of:
// the same addresses, found by the masks.
bool FindAddress(std::string_view Line, const TScanMasks& Masks, TScanState& State,
                 TTextAddress& Found) noexcept;

// The address that starts Text, alone (grepcidr -x): the IPv4 field at its first character if
// that is an IPv4 address, else the IPv6 field there if that is an IPv6 address.
bool AddressAtStart(std::string_view Text, TScanFamilies Families, TTextAddress& Found) noexcept;

// The same, reading an IPv4 address where it lies when Readable (bytes readable from Text's
// start, at least Text.size()) leaves 20 bytes to read: the same results, unless
// AllowVectorCode(false) forces the copy.
bool AddressAtStart(std::string_view Text, std::size_t Readable, TScanFamilies Families,
                    TTextAddress& Found) noexcept;

// Reads Text whole as an IPv4 address as inet_pton(3) does: four decimal octets of one to three
// digits, at most 255 and without a leading zero, joined by ".".
bool ReadTextAddress4(std::string_view Text, TAddress& Address) noexcept;

// Reads Text whole as an IPv6 address as inet_pton(3) does (RFC 4291; "::" for one or more
// zero groups; an embedded dotted quad by ReadTextAddress4's rules).
bool ReadTextAddress6(std::string_view Text, TAddress6& Address) noexcept;

namespace detail {
// FindAddress without its vector search, whatever the CPU or AllowVectorCode: the same
// results, for the tests and the fuzz target to hold the two against each other.
bool FindAddressPortable(std::string_view Text, std::size_t Limit, bool EndsLine,
                         TScanFamilies Families, TScanState& State, TTextAddress& Found) noexcept;
} // namespace detail

} // namespace zantel

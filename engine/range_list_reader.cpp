// SPDX-License-Identifier: MIT
#include "range_list_reader.h"

#include "address_text.h"
#include "plain_address.h"
#include "vector_code.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// The vector reading of dotted quads: x86 with GCC or clang, chosen at run time by the CPU.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define ZANTEL_VECTOR_QUAD 1
#include <immintrin.h>
#else
#define ZANTEL_VECTOR_QUAD 0
#endif

namespace zantel {

namespace {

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

// The common IPv4 lines, read in one pass: "a.b.c.d", "a.b.c.d/n" (n of one or two digits, at
// most 32) and "a.b.c.d - e.f.g.h" (spaces around the "-" optional, e.f.g.h not below a.b.c.d),
// with plain addresses (plain_address.h) and nothing before or after. These read here exactly as
// by the full rules below. Returns false, deciding nothing, for every other line.
// Measured on a million mixed lines (bench/engine_bench, ReadLines): 36 ms against 61 ms by the
// full rules alone. A line it declines is read twice: a million bad lines (ReadBadLines) take
// 65 ms against 50 ms, a fair price where good lines are the rule.
inline bool ReadPlainLine(std::string_view Line, TRange& Entry) noexcept {
    const auto* P = reinterpret_cast<const unsigned char*>(Line.data());
    const auto* const End = P + Line.size();
    TAddress First;
    if (!detail::ReadPlainAddress(P, End, First)) return false;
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
    if (!detail::ReadPlainAddress(P, End, Last) || P != End || Last < First) return false;
    Entry = {First, Last};
    return true;
}

// The block of Length leading bits that holds Address: host bits cleared, then set.
inline TRange PrefixBlock(TAddress Address, unsigned Length) noexcept {
    // Shifting a 32-bit value by 32 is undefined: the mask is shifted in 64 bits, with no
    // separate /32 case.
    const auto HostMask = static_cast<TAddress>(std::uint64_t{MaxAddress} >> Length);
    return {Address & ~HostMask, (Address & ~HostMask) | HostMask};
}

inline TRange6 PrefixBlock(TAddress6 Address, unsigned Length) noexcept {
    // Each half's host mask, with no shift by 64 (undefined) at /0, /64 and /128.
    constexpr std::uint64_t Ones = ~std::uint64_t{0};
    const std::uint64_t HighMask = Length >= 64 ? 0 : Ones >> Length;
    const std::uint64_t LowMask = Length <= 64 ? Ones : Length == 128 ? 0 : Ones >> (Length - 64);
    const TAddress6 First{Address.High & ~HighMask, Address.Low & ~LowMask};
    return {First, {First.High | HighMask, First.Low | LowMask}};
}

// The common IPv6 lines, read in one pass: "addr", "addr/n" (n of one to three digits, at most
// 128) and "addr - addr" (spaces around the "-" optional, the second not below the first), with
// nothing before or after. These read here exactly as by the full rules below. Returns false,
// deciding nothing, for every other line.
inline bool ReadPlainLine6(std::string_view Line, TRange6& Entry) noexcept {
    const auto* P = reinterpret_cast<const unsigned char*>(Line.data());
    const auto* const End = P + Line.size();
    TAddress6 First;
    if (!detail::ReadAddress6(P, End, First)) return false;
    if (P == End) {
        Entry = {First, First};
        return true;
    }
    if (*P == '/') {
        const auto Digits = End - ++P;
        if (Digits < 1 || Digits > 3) return false;
        unsigned Length = 0;
        for (; P != End; ++P) {
            if (static_cast<unsigned>(*P - 48u) > 9) return false;
            Length = Length * 10 + (*P - 48u);
        }
        if (Length > 128) return false;
        Entry = PrefixBlock(First, Length);
        return true;
    }
    while (P != End && *P == ' ')
        ++P;
    if (P == End || *P++ != '-') return false;
    while (P != End && *P == ' ')
        ++P;
    TAddress6 Last;
    if (!detail::ReadAddress6(P, End, Last) || P != End || Last < First) return false;
    Entry = {First, Last};
    return true;
}

// A line cut at its first "#" and trimmed, with the places of its first "/" and "-" in it
// (npos when there is none).
struct TLineParts {
    std::string_view Text;
    std::size_t Slash = std::string_view::npos;
    std::size_t Dash = std::string_view::npos;
};

// Finds the parts of Line in one pass; false for a blank line. Trimming removes neither "/"
// nor "-", so their places found before it hold for the trimmed text as well.
inline bool SplitLine(std::string_view Line, TLineParts& Parts) noexcept {
    std::size_t Slash = std::string_view::npos, Dash = std::string_view::npos;
    for (std::size_t I = 0; I < Line.size(); ++I) {
        const char C = Line[I];
        if (!IsMarker[static_cast<unsigned char>(C)]) continue; // the most of every line
        if (C == '#') {
            Line = Line.substr(0, I);
            break;
        }
        if (C == '/' && Slash == std::string_view::npos) Slash = I;
        if (C == '-' && Dash == std::string_view::npos) Dash = I;
    }
    const std::string_view Untrimmed = Line;
    Parts.Text = Trim(Line);
    if (Parts.Text.empty()) return false;
    const auto Lead = static_cast<std::size_t>(Parts.Text.data() - Untrimmed.data());
    Parts.Slash = Slash == std::string_view::npos ? Slash : Slash - Lead;
    Parts.Dash = Dash == std::string_view::npos ? Dash : Dash - Lead;
    return true;
}

// The prefix length after the "/". IPv4 keeps the integer text rule (so "/ 8" and "/0x10" are
// read), 0 to 32; IPv6 takes plain decimal digits only, 0 to 128, as its tools write it.
inline bool ReadPrefixLength(std::string_view Text, TAddress, unsigned& Length) noexcept {
    std::int32_t Value;
    if (!TryParseIntegerText(Text, Value) || Value < 0 || Value > 32) return false;
    Length = static_cast<unsigned>(Value);
    return true;
}

inline bool ReadPrefixLength(std::string_view Text, TAddress6, unsigned& Length) noexcept {
    if (Text.empty()) return false;
    unsigned Value = 0;
    for (const char C : Text) {
        if (C < '0' || C > '9') return false;
        Value = Value * 10 + static_cast<unsigned>(C - '0');
        if (Value > 128) return false; // leading zeros keep it at most 128 until a digit counts
    }
    Length = Value;
    return true;
}

// Reads the parts of a non-blank line as an entry of one family, by the line rules: the prefix
// form "addr/n" first, then the range form "a - b", else a single address.
template <class TAddr>
TLineKind ReadLineParts(const TLineParts& Parts, TBasicRange<TAddr>& Entry) noexcept {
    const std::string_view Line = Parts.Text;
    if (Parts.Slash != std::string_view::npos) {
        // The address part is not trimmed: a space before the "/" falls into the address.
        unsigned Length;
        TAddr Address;
        if (!ReadPrefixLength(Line.substr(Parts.Slash + 1), TAddr{}, Length) ||
            !TryStrToAddr(Line.substr(0, Parts.Slash), Address))
            return TLineKind::Bad;
        Entry = PrefixBlock(Address, Length);
        return TLineKind::Entry;
    }
    if (Parts.Dash != std::string_view::npos) {
        TAddr First, Last;
        if (!TryStrToAddr(Trim(Line.substr(0, Parts.Dash)), First) ||
            !TryStrToAddr(Trim(Line.substr(Parts.Dash + 1)), Last) || Last < First)
            return TLineKind::Bad; // EInvalidRange when only the order is wrong
        Entry = {First, Last};
        return TLineKind::Entry;
    }
    TAddr Address;
    if (!TryStrToAddr(Line, Address)) return TLineKind::Bad;
    Entry = {Address, Address};
    return TLineKind::Entry;
}

// True when the text starts the way only an IPv6 address does: a ":" among its first five
// characters, before any ".". A hint for which family to try first, never a verdict.
inline bool LooksLikeIPv6(std::string_view Text) noexcept {
    for (std::size_t I = 0; I < Text.size() && I < 5; ++I) {
        if (Text[I] == ':') return true;
        if (Text[I] == '.') return false;
    }
    return false;
}

} // namespace

TLineKind ReadRangeLine(std::string_view Line, TRange& Entry) noexcept {
    if (ReadPlainLine(Line, Entry)) return TLineKind::Entry;
    TLineParts Parts;
    if (!SplitLine(Line, Parts)) return TLineKind::Blank;
    return ReadLineParts(Parts, Entry);
}

TLineKind ReadRangeLine(std::string_view Line, TRange6& Entry) noexcept {
    if (ReadPlainLine6(Line, Entry)) return TLineKind::Entry;
    TLineParts Parts;
    if (!SplitLine(Line, Parts)) return TLineKind::Blank;
    return ReadLineParts(Parts, Entry);
}

TLineKind46 ReadRangeLine46(std::string_view Line, TRange& Entry4, TRange6& Entry6) noexcept {
    if (ReadPlainLine(Line, Entry4)) return TLineKind46::Entry4;
    if (ReadPlainLine6(Line, Entry6)) return TLineKind46::Entry6;
    TLineParts Parts;
    if (!SplitLine(Line, Parts)) return TLineKind46::Blank;
    // No text reads as an address of both families (an IPv6 address has a ":" before its first
    // ".", an IPv4 one has none there), so the order of the two tries only saves time.
    if (LooksLikeIPv6(Parts.Text)) {
        if (ReadLineParts(Parts, Entry6) == TLineKind::Entry) return TLineKind46::Entry6;
        if (ReadLineParts(Parts, Entry4) == TLineKind::Entry) return TLineKind46::Entry4;
    } else {
        if (ReadLineParts(Parts, Entry4) == TLineKind::Entry) return TLineKind46::Entry4;
        if (ReadLineParts(Parts, Entry6) == TLineKind::Entry) return TLineKind46::Entry6;
    }
    return TLineKind46::Bad;
}

namespace {

// Moves P past a line break ("\n" or "\r\n") and returns true when one is there.
inline bool SkipLineBreak(const unsigned char*& P, const unsigned char* End) noexcept {
    if (P != End && *P == '\n') {
        ++P;
        return true;
    }
    if (End - P >= 2 && P[0] == '\r' && P[1] == '\n') {
        P += 2;
        return true;
    }
    return false;
}

// Moves P past "-", " -", "- " or " - ", the range forms of the common lines.
inline bool SkipDash(const unsigned char*& P, const unsigned char* End) noexcept {
    if (End - P < 3) return false;
    P += *P == ' ';
    if (*P != '-') return false;
    ++P;
    P += *P == ' ';
    return true;
}

// Reads plain dotted quads as detail::ReadPlainAddress does, one character at a time.
struct TPortableQuad {
    static bool Read(const unsigned char*& P, const unsigned char* End,
                     TAddress& Address) noexcept {
        return detail::ReadPlainAddress(P, End, Address);
    }
    // Reads an IPv6 address as detail::ReadAddress6 does.
    static bool Read6(const unsigned char*& P, const unsigned char* End,
                      TAddress6& Address) noexcept {
        return detail::ReadAddress6(P, End, Address);
    }
    // The first line break from Line on, when found cheaply; null otherwise.
    static const unsigned char* FindBreak(const unsigned char*, const unsigned char*) noexcept {
        return nullptr;
    }
    // Reads the common IPv4 lines at Line in a loop of its own: none here.
    template <class TMarks>
    static const unsigned char* ReadLines(const unsigned char* Line, const unsigned char*, TRange*,
                                          TPlainLines&, std::size_t, TMarks) noexcept {
        return Line;
    }
};

// The rest of a plain IPv4 line after its first address: its end, "/n" or "- e.f.g.h", and
// the line break. P is left past the line break when true.
template <class TQuad>
inline bool ReadPlainRest(const unsigned char*& P, const unsigned char* End, TAddress First,
                          TRange& Entry) noexcept {
    if (SkipLineBreak(P, End)) {
        Entry = {First, First};
        return true;
    }
    if (P != End && *P == '/') {
        if (End - P < 3) return false;
        const unsigned D0 = P[1] - 48u, D1 = P[2] - 48u;
        if (D0 > 9) return false;
        unsigned Length = D0;
        P += 2;
        if (D1 <= 9) {
            Length = D0 * 10 + D1;
            ++P;
        }
        if (Length > 32 || !SkipLineBreak(P, End)) return false;
        Entry = PrefixBlock(First, Length);
        return true;
    }
    TAddress Last;
    if (!SkipDash(P, End) || !TQuad::Read(P, End, Last) || Last < First || !SkipLineBreak(P, End))
        return false;
    Entry = {First, Last};
    return true;
}

// The same for IPv6: "/n" (one to three digits, at most 128) or "- addr".
template <class TQuad>
inline bool ReadPlainRest6(const unsigned char*& P, const unsigned char* End, TAddress6 First,
                           TRange6& Entry) noexcept {
    if (SkipLineBreak(P, End)) {
        Entry = {First, First};
        return true;
    }
    if (P != End && *P == '/') {
        const unsigned char* const Digits = ++P;
        unsigned Length = 0;
        while (P != End && P - Digits < 3 && static_cast<unsigned>(*P - 48u) <= 9)
            Length = Length * 10 + (*P++ - 48u);
        if (P == Digits || Length > 128 || !SkipLineBreak(P, End)) return false;
        Entry = PrefixBlock(First, Length);
        return true;
    }
    TAddress6 Last;
    if (!SkipDash(P, End) || !TQuad::Read6(P, End, Last) || Last < First || !SkipLineBreak(P, End))
        return false;
    Entry = {First, Last};
    return true;
}

// False when the text at P cannot start an IPv6 address: no ":" among its first five
// characters (an address opens with "::" or a group of at most four digits and its ":"). A line
// that is no IPv4 line is most often no IPv6 line either (a list of bad lines): it then costs no
// reading of an IPv6 address. `optimizar` on 1M bad lines (zantel-generate bad) took 134 ms of
// CPU time with that reading tried on each, 127 ms with this (perf stat).
inline bool MayStartAddress6(const unsigned char* P, const unsigned char* End) noexcept {
    return End - P < 5 || P[0] == ':' || P[1] == ':' || P[2] == ':' || P[3] == ':' || P[4] == ':';
}

// The loop of ReadPlainLines over a way of reading dotted quads. With Marks (a TMarks), each
// IPv4 entry's mark is set as ReadPlainLines4 sets it.
template <class TQuad, class TMarks = std::nullptr_t>
inline TPlainLines ReadPlainLinesWith(std::string_view Text, TRange* Out4, TRange6* Out6,
                                      std::size_t Room, TMarks Marks = nullptr) noexcept {
    const auto* const Begin = reinterpret_cast<const unsigned char*>(Text.data());
    const auto* const End = Begin + Text.size();
    const unsigned char* Line = Begin;
    TPlainLines Read;
    // After an IPv6 line the next is read as IPv6 first: no text reads as an address of both
    // families, so the order decides nothing but the time. 1M mixed IPv6 lines
    // (bench/engine_bench, ReadText6) in 41.1 ms against 46.2 ms with IPv4 always tried first.
    bool After6 = false;
    while (Line != End && Read.Entries4 + Read.Entries6 < Room) {
        if (!After6) {
            Line = TQuad::ReadLines(Line, End, Out4, Read, Room, Marks);
            if (Line == End || Read.Entries4 + Read.Entries6 == Room) break;
        }
        const unsigned char* P = Line;
        const unsigned char* const Break = TQuad::FindBreak(Line, End);
        TAddress First;
        TAddress6 First6;
        if (After6 && TQuad::Read6(P, End, First6)) {
            if (!ReadPlainRest6<TQuad>(P, End, First6, Out6[Read.Entries6])) break;
            ++Read.Entries6;
        } else if (P = Line; TQuad::Read(P, End, First)) {
            if (!ReadPlainRest<TQuad>(P, End, First, Out4[Read.Entries4])) break;
            if constexpr (!std::is_same_v<TMarks, std::nullptr_t>)
                Marks[Read.Entries4] = First != Out4[Read.Entries4].First;
            ++Read.Entries4;
            After6 = false;
        } else if (P = Line; SkipLineBreak(P, End)) {
            // a blank line
        } else if (P = Line;
                   Out6 && !After6 && MayStartAddress6(Line, End) && TQuad::Read6(P, End, First6)) {
            if (!ReadPlainRest6<TQuad>(P, End, First6, Out6[Read.Entries6])) break;
            ++Read.Entries6;
            After6 = true;
        } else {
            break;
        }
        ++Read.Lines;
        // A line taken ends at its first line break, so P is Break + 1; taken from Break, the
        // next line's start does not wait for this line's reading: 1M mixed lines in 17.7 ms
        // against 20.8 (vector reading).
        Line = Break ? Break + 1 : P;
    }
    Read.Length = static_cast<std::size_t>(Line - Begin);
    return Read;
}

#if ZANTEL_VECTOR_QUAD
// A dotted quad's shape: where its three "." and the character after it lie, as bits of the
// first 16 bytes, one of 81 for octets of 1 to 3 digits. QuadShapes finds each shape at its
// hash, (Shape * ShapeHash) >> 56, with no two at the same place (the multiplier was found
// by a search), and holds there the shape itself and the shuffle that lines its digits up:
// octet K's right-aligned in bytes 4K to 4K + 2, byte 4K + 3 and the missing leading digits
// zero. Any other place holds no shape (NoShape).
inline constexpr std::uint64_t ShapeHash = 0x68d8e8e02465a4f9u;
inline constexpr std::uint32_t NoShape = 0xFFFFFFFFu;

constexpr unsigned ShapePlace(std::uint32_t Shape) noexcept {
    return static_cast<unsigned>((Shape * ShapeHash) >> 56);
}

struct TQuadShapes {
    alignas(16) unsigned char Mask[256][16];
    std::uint32_t Shape[256];

    constexpr TQuadShapes() : Mask{}, Shape{} {
        for (unsigned Place = 0; Place < 256; ++Place)
            Shape[Place] = NoShape;
        for (unsigned Index = 0; Index < 81; ++Index) {
            const unsigned Lengths[4] = {Index / 27 + 1, Index / 9 % 3 + 1, Index / 3 % 3 + 1,
                                         Index % 3 + 1};
            std::uint32_t Bits = 0;
            unsigned char Lined[16] = {};
            unsigned Source = 0;
            for (unsigned K = 0; K < 4; ++K) {
                for (unsigned J = 0; J < 4; ++J)
                    Lined[4 * K + J] = 0x80;
                for (unsigned J = 0; J < Lengths[K]; ++J)
                    Lined[4 * K + 3 - Lengths[K] + J] = static_cast<unsigned char>(Source + J);
                Source += Lengths[K] + 1;
                Bits |= std::uint32_t{1} << (Source - 1);
            }
            const unsigned Place = ShapePlace(Bits);
            if (Shape[Place] != NoShape) throw "two shapes at one place"; // not constant
            Shape[Place] = Bits;
            for (unsigned J = 0; J < 16; ++J)
                Mask[Place][J] = Lined[J];
        }
    }
};
inline constexpr TQuadShapes QuadShapes{};

// Reads a dotted quad with 16-byte vector instructions (SSSE3): the shape of the characters
// that are not digits, found by its hash, gives a shuffle that lines the digits up, and a
// multiply-add gives the four values at once, with no branch on a digit and no chain of loads
// from one octet to the next. With fewer than 16 bytes at P it leaves the text to
// TPortableQuad; the fuzz target holds its results to the portable reading's. Reading 1M mixed
// lines: 514 MB/s portable, 859 with this (1.5 GB/s with the loop of ReadLines).
struct TVectorQuad {

    [[gnu::target("ssse3,popcnt")]] static bool
    Read(const unsigned char*& P, const unsigned char* End, TAddress& Address) noexcept {
        if (End - P < 16) return TPortableQuad::Read(P, End, Address);
        unsigned Length;
        if (!ReadLoaded(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)), Address, Length))
            return false;
        P += Length;
        return true;
    }

    // The dotted quad that starts the 16 bytes of Text: its value and its length (7 to 15).
    [[gnu::target("ssse3,popcnt"), gnu::always_inline]] static inline bool
    ReadLoaded(const __m128i Text, TAddress& Address, unsigned& Length) noexcept {
        const __m128i Digits = _mm_sub_epi8(Text, _mm_set1_epi8('0'));
        const __m128i IsDigit = _mm_cmpeq_epi8(_mm_min_epu8(Digits, _mm_set1_epi8(9)), Digits);
        const unsigned Dots =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(Text, _mm_set1_epi8('.'))));
        // The characters that are not digits, bit 16 standing for whatever follows the 16 bytes.
        const unsigned Others = ~static_cast<unsigned>(_mm_movemask_epi8(IsDigit)) & 0x1FFFF;
        // The address ends at the first of them that is no "."; its shape is where they lie up
        // to there, and only the 81 shapes of a quad are found in QuadShapes. So a text that is
        // no quad, an IPv6 address above all, is turned down here and not read twice (1M IPv6
        // lines: 90 to 82 ms), and a quad followed by "." is no quad here.
        const unsigned Final = static_cast<unsigned>(__builtin_ctz(Others & ~Dots));
        const std::uint32_t Shape = Others & ((std::uint32_t{2} << Final) - 1);
        const unsigned Place = ShapePlace(Shape);
        if (QuadShapes.Shape[Place] != Shape) return false;
        const __m128i Lined = _mm_shuffle_epi8(
            Digits, _mm_load_si128(reinterpret_cast<const __m128i*>(QuadShapes.Mask[Place])));
        // Per octet: 100 * D0 + 10 * D1 and D2 as 16-bit sums, then their sum in the low one
        // (at most 999), with a shift and an add rather than a multiply-add: 3 cycles fewer
        // on each line's chain, 2% off the prefix list's reading.
        const __m128i Pairs = _mm_maddubs_epi16(Lined, _mm_set1_epi32(0x00010A64));
        const __m128i Octets = _mm_add_epi16(Pairs, _mm_srli_epi32(Pairs, 16));
        if (_mm_movemask_epi8(_mm_cmpgt_epi16(Octets, _mm_set1_epi16(255))) != 0) return false;
        // The four low bytes, the first octet the most significant.
        Address = static_cast<TAddress>(_mm_cvtsi128_si32(_mm_shuffle_epi8(
            Octets, _mm_setr_epi8(12, 8, 4, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1))));
        Length = Final;
        return true;
    }

    // The line feeds among the 64 bytes at P, as bits.
    [[gnu::target("ssse3,popcnt"), gnu::always_inline]] static inline std::uint64_t
    FeedBits(const unsigned char* P) noexcept {
        const __m128i Feed = _mm_set1_epi8('\n');
        std::uint64_t Bits = 0;
        for (int Part = 0; Part < 4; ++Part)
            Bits |=
                static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16 * Part)), Feed))))
                << (16 * Part);
        return Bits;
    }

    // Reads the common IPv4 lines from Line on in a loop of their own: blank lines, "a.b.c.d",
    // "a.b.c.d/n" and "a.b.c.d - e.f.g.h", each read as ReadPlainRest reads it, ending in
    // "\n" or "\r\n". Returns the start of the first line not taken, which the loop of
    // ReadPlainLinesWith then reads, with all the text from 192 bytes before the end; adds
    // what it took to Read and stores each entry at Out4[Read.Entries4] on.
    // Two things make it fast. The line ends come from the bits of the line feeds of 64 bytes
    // at a time, found ahead, so that no line's start waits on a load from the line before
    // (with the search from each line's start, 31% of the time was that wait). And all that
    // loop does for a line besides (the IPv6 reading, the other forms) stays out of this one,
    // so that its values and constants stay in registers: a prefix line took 173 instructions,
    // now 107 (callgrind). With the quad's shape found by its hash (TQuadShapes), reading 1M
    // mixed lines (bench/engine_bench, ReadText4) takes 11.4 ms against 16.7, and the 2M lines
    // of their prefix blocks (ReadText4Prefixes) 19.1 ms against 30.8.
    template <class TMarks>
    [[gnu::target("ssse3,popcnt"), gnu::noinline]] static const unsigned char*
    ReadLines(const unsigned char* Line, const unsigned char* End, TRange* Out4, TPlainLines& Read,
              std::size_t Room, TMarks Marks) noexcept {
        if (End - Line < 128) return Line;
        std::size_t Entries = Read.Entries4, Lines = Read.Lines;
        const std::size_t Last = Entries + (Room - Read.Entries4 - Read.Entries6);
        // The line feeds of the window of 64 bytes at Base not yet passed, and of the next 64.
        const unsigned char* Base = Line;
        std::uint64_t Feeds = FeedBits(Base), Next = FeedBits(Base + 64);
        while (Entries != Last) {
            if (Feeds == 0) {
                // The line ends in the next window (or is longer than any taken here), which
                // becomes this one; the window after it must lie in the text.
                if (Next == 0 || End - Base < 192) break;
                Base += 64;
                Feeds = Next;
                Next = FeedBits(Base + 64);
            }
            const unsigned char* const Feed = Base + __builtin_ctzll(Feeds);
            // The line's text ends before its "\n" or "\r\n". Line + 64 <= End, and each
            // reading below looks no further than 34 bytes from Line.
            const unsigned char* const Stop = Feed - (Feed != Line && Feed[-1] == '\r');
            if (Stop != Line) {
                TAddress First;
                unsigned Length;
                if (!ReadLoaded(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Line)), First,
                                Length))
                    break;
                // The rest of the line as ReadPlainRest reads it, but against the line's known
                // end rather than a search for it: with ReadPlainRest itself, ReadText4 took
                // 13.8 ms against 12.5.
                const unsigned char* P = Line + Length;
                TRange Entry;
                if (P == Stop) {
                    Entry = {First, First};
                } else if (*P == '/') {
                    const unsigned D0 = P[1] - 48u, D1 = P[2] - 48u;
                    const bool Two = D1 <= 9;
                    const unsigned Prefix = Two ? D0 * 10 + D1 : D0;
                    if ((D0 > 9) | (Prefix > 32) | (P + 2 + Two != Stop)) break;
                    Entry = PrefixBlock(First, Prefix);
                } else {
                    TAddress Second;
                    if (!SkipDash(P, End) ||
                        !ReadLoaded(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)), Second,
                                    Length) ||
                        Second < First || P + Length != Stop)
                        break;
                    Entry = {First, Second};
                }
                if constexpr (!std::is_same_v<TMarks, std::nullptr_t>)
                    Marks[Entries] = First != Entry.First;
                Out4[Entries++] = Entry;
            }
            ++Lines;
            Feeds &= Feeds - 1;
            Line = Feed + 1;
        }
        Read.Lines = Lines;
        Read.Entries4 = Entries;
        return Line;
    }

    // Reads an IPv6 address with the same vector instructions, deciding exactly as
    // detail::ReadAddress6: 48 bytes are sorted at once into hexadecimal digits (with their
    // values), ":" and ".", as bit masks; the address runs to the first byte that is neither
    // digit nor ":", and its shape (groups of one to four digits, single ":" between them, at
    // most one "::", eight groups or fewer with the "::") is checked on the masks, with no
    // branch on a character. The same vector steps give, for every place, the value of a
    // group ending there, so each group costs one load. With fewer than 48 bytes at P, or a
    // "." where the address ends (a dotted quad), it leaves the text to the portable reading.
    // Reading 1M mixed IPv6 lines (bench/engine_bench, ReadText6): 82 ms with the portable
    // reading; 41.1 ms with each group's four digit values loaded, masked to its length and
    // folded, 32.7 ms with this.
    [[gnu::target("ssse3,popcnt")]] static bool
    Read6(const unsigned char*& P, const unsigned char* End, TAddress6& Address) noexcept {
        if (End - P < 48) return detail::ReadAddress6(P, End, Address);
        // Per place I: the value of the digits of one group that end there, up to four: the
        // digit values of I - 1 and I folded into one byte (a ":" counts 0), and above it the
        // byte of I - 3 and I - 2 when I - 2 and I - 1 are both digits (else the group has
        // no more than two).
        alignas(16) std::uint16_t Values[48];
        std::uint64_t Hex = 0, Colons = 0, Dots = 0;
        __m128i Before = _mm_setzero_si128();      // the digit values of the 16 bytes before
        __m128i PairsBefore = _mm_setzero_si128(); // their folded pairs
        __m128i HexBefore = _mm_setzero_si128();   // which of them are digits
        for (int Part = 0; Part < 3; ++Part) {
            const __m128i Text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16 * Part));
            const __m128i Digits = _mm_sub_epi8(Text, _mm_set1_epi8('0'));
            const __m128i IsDigit = _mm_cmpeq_epi8(_mm_min_epu8(Digits, _mm_set1_epi8(9)), Digits);
            // Letters "a" to "f" in either case: the lower case of A to F, less "a", is 0 to 5.
            const __m128i Letters =
                _mm_sub_epi8(_mm_or_si128(Text, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
            const __m128i IsLetter =
                _mm_cmpeq_epi8(_mm_min_epu8(Letters, _mm_set1_epi8(5)), Letters);
            const __m128i IsHex = _mm_or_si128(IsDigit, IsLetter);
            const __m128i Nibbles =
                _mm_or_si128(_mm_and_si128(Digits, IsDigit),
                             _mm_and_si128(_mm_add_epi8(Letters, _mm_set1_epi8(10)), IsLetter));
            // Values up to 15: shifted in 16-bit lanes, no bits cross into the next byte.
            const __m128i Pairs =
                _mm_or_si128(_mm_slli_epi16(_mm_alignr_epi8(Nibbles, Before, 15), 4), Nibbles);
            const __m128i TwoDigitsBefore = _mm_and_si128(_mm_alignr_epi8(IsHex, HexBefore, 15),
                                                          _mm_alignr_epi8(IsHex, HexBefore, 14));
            const __m128i Upper =
                _mm_and_si128(_mm_alignr_epi8(Pairs, PairsBefore, 14), TwoDigitsBefore);
            _mm_store_si128(reinterpret_cast<__m128i*>(Values + 16 * Part),
                            _mm_unpacklo_epi8(Pairs, Upper));
            _mm_store_si128(reinterpret_cast<__m128i*>(Values + 16 * Part + 8),
                            _mm_unpackhi_epi8(Pairs, Upper));
            Before = Nibbles;
            PairsBefore = Pairs;
            HexBefore = IsHex;
            const int Shift = 16 * Part;
            Hex |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(IsHex)))
                   << Shift;
            Colons |= static_cast<std::uint64_t>(static_cast<unsigned>(
                          _mm_movemask_epi8(_mm_cmpeq_epi8(Text, _mm_set1_epi8(':')))))
                      << Shift;
            Dots |= static_cast<std::uint64_t>(static_cast<unsigned>(
                        _mm_movemask_epi8(_mm_cmpeq_epi8(Text, _mm_set1_epi8('.')))))
                    << Shift;
        }
        // The address's length: at most 39 characters, "ffff:...:ffff".
        const unsigned Length =
            static_cast<unsigned>(__builtin_ctzll(~(Hex | Colons) | (std::uint64_t{1} << 48)));
        if (Length > 39) return false;
        if ((Dots >> Length) & 1) return detail::ReadAddress6(P, End, Address);
        const std::uint64_t Inside = (std::uint64_t{1} << Length) - 1;
        Hex &= Inside;
        Colons &= Inside;
        const std::uint64_t Pairs = Colons & (Colons >> 1); // a "::" starts at each bit
        const std::uint64_t Last = std::uint64_t{1} << Length >> 1;
        // A group of five digits; a ":::" or a second "::"; a single ":" at either end; no text.
        if ((Hex & (Hex >> 1) & (Hex >> 2) & (Hex >> 3) & (Hex >> 4)) | (Pairs & (Pairs - 1)) |
            (Colons & ~(Colons >> 1) & 1) | ((Colons & Last) & ~(Colons << 1)) | (Length == 0))
            return false;
        std::uint64_t Ends = Hex & ~(Hex >> 1);
        // Groups after the "::" move up by the groups it stands for.
        const unsigned Gap = Pairs ? static_cast<unsigned>(__builtin_ctzll(Pairs)) : 64;
        const unsigned Count = static_cast<unsigned>(__builtin_popcountll(Ends));
        if (Gap == 64 ? Count != 8 : Count > 7) return false;
        const unsigned Missing = 8 - Count;
        std::uint16_t Groups[8] = {}; // the last group first
        for (unsigned Index = 0; Ends; ++Index) {
            const unsigned Final = static_cast<unsigned>(__builtin_ctzll(Ends));
            Ends &= Ends - 1;
            Groups[7 - Index - (Final > Gap ? Missing : 0)] = Values[Final];
        }
        std::memcpy(&Address.Low, Groups, 8);
        std::memcpy(&Address.High, Groups + 4, 8);
        P += Length;
        return true;
    }

    [[gnu::target("ssse3,popcnt")]] static const unsigned char*
    FindBreak(const unsigned char* Line, const unsigned char* End) noexcept {
        if (End - Line < 32) return nullptr;
        const __m128i Breaks = _mm_set1_epi8('\n');
        const unsigned Mask =
            static_cast<unsigned>(_mm_movemask_epi8(
                _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Line)), Breaks))) |
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(Line + 16)), Breaks)))
                << 16;
        return Mask ? Line + __builtin_ctz(Mask) : nullptr;
    }
};

// Flattened, so that the vector reading is inlined into the loop, where its target applies.
[[gnu::target("ssse3,popcnt"), gnu::flatten]] TPlainLines
ReadPlainLinesVector(std::string_view Text, TRange* Out4, TRange6* Out6,
                     std::size_t Room) noexcept {
    return ReadPlainLinesWith<TVectorQuad>(Text, Out4, Out6, Room);
}

[[gnu::target("ssse3,popcnt"), gnu::flatten]] TPlainLines
ReadPlainLines4Vector(std::string_view Text, TRange* Out4, bool* HostBits4,
                      std::size_t Room) noexcept {
    return ReadPlainLinesWith<TVectorQuad>(Text, Out4, nullptr, Room, HostBits4);
}

const bool HasVectorQuad = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
#endif

} // namespace

TPlainLines ReadPlainLines(std::string_view Text, TRange* Out4, TRange6* Out6,
                           std::size_t Room) noexcept {
#if ZANTEL_VECTOR_QUAD
    if (HasVectorQuad && VectorCodeAllowed()) return ReadPlainLinesVector(Text, Out4, Out6, Room);
#endif
    return ReadPlainLinesWith<TPortableQuad>(Text, Out4, Out6, Room);
}

TPlainLines ReadPlainLines4(std::string_view Text, TRange* Out4, bool* HostBits4,
                            std::size_t Room) noexcept {
#if ZANTEL_VECTOR_QUAD
    if (HasVectorQuad && VectorCodeAllowed())
        return ReadPlainLines4Vector(Text, Out4, HostBits4, Room);
#endif
    return ReadPlainLinesWith<TPortableQuad>(Text, Out4, nullptr, Room, HostBits4);
}

namespace detail {

TPlainLines ReadPlainLinesPortable(std::string_view Text, TRange* Out4, TRange6* Out6,
                                   std::size_t Room) noexcept {
    return ReadPlainLinesWith<TPortableQuad>(Text, Out4, Out6, Room);
}

TPlainLines ReadPlainLines4Portable(std::string_view Text, TRange* Out4, bool* HostBits4,
                                    std::size_t Room) noexcept {
    return ReadPlainLinesWith<TPortableQuad>(Text, Out4, nullptr, Room, HostBits4);
}

} // namespace detail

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
    Line = Trim(Line.substr(0, Line.find('#')));
    TAddress First, Last;
    if (const std::size_t Dash = Line.find('-'); Line.find('/') == std::string_view::npos &&
                                                 Dash != std::string_view::npos &&
                                                 TryStrToAddr(Trim(Line.substr(0, Dash)), First) &&
                                                 TryStrToAddr(Trim(Line.substr(Dash + 1)), Last))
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

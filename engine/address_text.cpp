// SPDX-License-Identifier: MIT
#include "address_text.h"

#include "plain_address.h"
#include "vector_code.h"

#include <bit>
#include <cstdint>
#include <cstring>

// The vector writing of IPv6 text: x86 with GCC or clang, chosen at run time by the CPU.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define ZANTEL_VECTOR_TEXT6 1
#include <immintrin.h>
#else
#define ZANTEL_VECTOR_TEXT6 0
#endif

namespace zantel {

namespace detail {

inline int HexDigitValue(char C) noexcept {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    return -1;
}

// The text of every octet value, its length in the last of four characters, so writing an
// octet is one four-byte copy and no arithmetic.
struct TOctetTexts {
    char Text[256][4];

    constexpr TOctetTexts() : Text{} {
        for (unsigned V = 0; V < 256; ++V) {
            unsigned Length = 0;
            if (V >= 100) Text[V][Length++] = static_cast<char>('0' + V / 100);
            if (V >= 10) Text[V][Length++] = static_cast<char>('0' + V / 10 % 10);
            Text[V][Length++] = static_cast<char>('0' + V % 10);
            Text[V][3] = static_cast<char>(Length);
        }
    }
};

constexpr TOctetTexts OctetTexts;

// The text of every octet value with the "." that follows it, and its length with the ".", so
// that an octet before another is one four-byte copy with no "." stored after it: the 945k
// lines of the optimised 1M mixed list written in 4.0 ms against 4.7.
struct TDottedOctets {
    char Text[256][4];
    unsigned char Length[256];

    constexpr TDottedOctets() : Text{}, Length{} {
        for (unsigned V = 0; V < 256; ++V) {
            unsigned Size = 0;
            if (V >= 100) Text[V][Size++] = static_cast<char>('0' + V / 100);
            if (V >= 10) Text[V][Size++] = static_cast<char>('0' + V / 10 % 10);
            Text[V][Size++] = static_cast<char>('0' + V % 10);
            Text[V][Size++] = '.';
            Length[V] = static_cast<unsigned char>(Size);
        }
    }
};

constexpr TDottedOctets DottedOctets;

// Writes an octet and the "." after it: up to four characters at Out (room for four).
inline char* WriteDottedOctet(unsigned V, char* Out) noexcept {
    std::memcpy(Out, DottedOctets.Text[V], 4);
    return Out + DottedOctets.Length[V];
}

} // namespace detail

bool TryParseIntegerText(std::string_view Text, std::int32_t& Value) noexcept {
    const char* P = Text.data();
    const char* const End = P + Text.size();
    while (P != End && *P == ' ')
        ++P;
    bool Negative = false;
    if (P != End && (*P == '+' || *P == '-')) {
        Negative = *P == '-';
        ++P;
    }
    std::uint32_t Accumulated = 0;
    if (P != End && (*P == '$' || *P == 'x' || *P == 'X' ||
                     (*P == '0' && End - P >= 2 && (P[1] == 'x' || P[1] == 'X')))) {
        P += *P == '0' ? 2 : 1;
        if (P == End) return false;
        for (; P != End; ++P) {
            const int Digit = detail::HexDigitValue(*P);
            if (Digit < 0 || Accumulated > 0x0FFFFFFFu) return false;
            Accumulated = Accumulated * 16 + static_cast<std::uint32_t>(Digit);
        }
        // The 32 bits are a two's-complement value ($FFFFFFFF is -1); "-" negates it, wrapping.
        Value = static_cast<std::int32_t>(Negative ? 0u - Accumulated : Accumulated);
        return true;
    }
    if (P == End) return false;
    for (; P != End; ++P) {
        if (*P < '0' || *P > '9' || Accumulated > 214748364u) return false;
        Accumulated = Accumulated * 10 + static_cast<std::uint32_t>(*P - '0');
    }
    if (Accumulated > (Negative ? 2147483648u : 2147483647u)) return false;
    Value = static_cast<std::int32_t>(Negative ? 0u - Accumulated : Accumulated);
    return true;
}

bool TryStrToAddr(std::string_view Text, TAddress& Address) noexcept {
    // The common text first: four plain octets, then the end or a "." after which all is ignored.
    const auto* P = reinterpret_cast<const unsigned char*>(Text.data());
    const auto* const End = P + Text.size();
    if (TAddress Plain; detail::ReadPlainAddress(P, End, Plain) && (P == End || *P == '.')) {
        Address = Plain;
        return true;
    }

    // Octets are the text's first four "."-separated parts; whatever follows a fourth "." is
    // ignored, and a text with fewer than three "." lacks its fourth octet.
    TAddress Result = 0;
    for (int Shift = 24; Shift >= 0; Shift -= 8) {
        const std::size_t Dot = Text.find('.');
        const std::string_view Part = Text.substr(0, Dot);
        std::int32_t Octet;
        if (!TryParseIntegerText(Part, Octet) || Octet < 0 || Octet > 255) return false;
        Result |= static_cast<TAddress>(Octet) << Shift;
        Text = Dot == std::string_view::npos ? std::string_view() : Text.substr(Dot + 1);
        if (Dot == std::string_view::npos && Shift > 0) return false;
    }
    Address = Result;
    return true;
}

std::int32_t ParseIntegerText(std::string_view Text) {
    std::int32_t Value;
    if (!TryParseIntegerText(Text, Value)) throw EConvertError("not an integer");
    return Value;
}

TAddress StrToAddr(std::string_view Text) {
    TAddress Address;
    if (!TryStrToAddr(Text, Address)) throw EConvertError("not an IPv4 address");
    return Address;
}

char* WriteAddr(TAddress Address, char* Out) noexcept {
    // Each octet copies four characters; the last one writes through a local buffer, so that
    // nothing past MaxAddrTextLength is touched.
    Out = detail::WriteDottedOctet(Address >> 24, Out);
    Out = detail::WriteDottedOctet((Address >> 16) & 0xFF, Out);
    Out = detail::WriteDottedOctet((Address >> 8) & 0xFF, Out);
    const char* const Last = detail::OctetTexts.Text[Address & 0xFF];
    const auto Length = static_cast<unsigned char>(Last[3]);
    std::memcpy(Out, Last, 3);
    return Out + Length;
}

char* WriteRangeLine(const TRange& Range, char* Out) noexcept {
    Out = WriteAddr(Range.First, Out);
    std::memcpy(Out, " - ", 3);
    Out = WriteAddr(Range.Last, Out + 3);
    *Out++ = '\n';
    return Out;
}

std::string AddrToStr(TAddress Address) {
    char Buffer[MaxAddrTextLength];
    return std::string(Buffer, WriteAddr(Address, Buffer));
}

namespace {

// The two lower-case hexadecimal digits of each byte value, the first in the low byte.
struct THexPairs {
    std::uint16_t Pair[256];

    constexpr THexPairs() : Pair{} {
        constexpr char Digits[] = "0123456789abcdef";
        for (unsigned V = 0; V < 256; ++V)
            Pair[V] = static_cast<std::uint16_t>(static_cast<unsigned char>(Digits[V >> 4]) |
                                                 static_cast<unsigned char>(Digits[V & 15]) << 8);
    }
};
inline constexpr THexPairs HexPairs;

// Writes one group in lower-case hexadecimal without leading zeros, at most four characters;
// it may store up to four characters whatever the group's length (room the longest address
// text leaves, as only its last group can be shorter than the four stored).
inline char* WriteGroup(unsigned Group, char* Out) noexcept {
    const unsigned Length = 1u + (Group > 0xF) + (Group > 0xFF) + (Group > 0xFFF);
    if constexpr (std::endian::native == std::endian::little) {
        // The four digits as one word, the first in its lowest byte, the leading zeros shifted
        // out: one store and no branch on the group's length. The optimised 1M mixed IPv6 list
        // written (bench/engine_bench, WriteLines6) in 10.7 ms against 17.1 digit by digit.
        const std::uint32_t Word = (std::uint32_t{HexPairs.Pair[Group >> 8]} |
                                    std::uint32_t{HexPairs.Pair[Group & 0xFF]} << 16) >>
                                   (8 * (4 - Length));
        std::memcpy(Out, &Word, 4);
    } else {
        static constexpr char Digits[] = "0123456789abcdef";
        for (unsigned I = 0; I < Length; ++I)
            Out[I] = Digits[(Group >> (4 * (Length - 1 - I))) & 0xF];
    }
    return Out + Length;
}

} // namespace

bool TryStrToAddr(std::string_view Text, TAddress6& Address) noexcept {
    const auto* P = reinterpret_cast<const unsigned char*>(Text.data());
    const auto* const End = P + Text.size();
    TAddress6 Read;
    if (!detail::ReadAddress6(P, End, Read) || P != End) return false;
    Address = Read;
    return true;
}

TAddress6 StrToAddr6(std::string_view Text) {
    TAddress6 Address;
    if (!TryStrToAddr(Text, Address)) throw EConvertError("not an IPv6 address");
    return Address;
}

namespace {

// The text group by group, on any CPU; IPv4-mapped addresses are written by the caller.
char* WritePortable6(TAddress6 Address, char* Out) noexcept {
    unsigned Groups[8];
    for (int I = 0; I < 4; ++I) {
        Groups[I] = static_cast<unsigned>(Address.High >> (48 - 16 * I)) & 0xFFFF;
        Groups[I + 4] = static_cast<unsigned>(Address.Low >> (48 - 16 * I)) & 0xFFFF;
    }
    // The longest run of two or more zero groups, the first of equal ones: Runs keeps the
    // groups that start a run of RunLength zero groups, group 0 the lowest bit.
    unsigned Zeros = 0;
    for (unsigned I = 0; I < 8; ++I)
        Zeros |= unsigned{Groups[I] == 0} << I;
    unsigned Runs = Zeros & (Zeros >> 1);
    if (Runs == 0) {
        Out = WriteGroup(Groups[0], Out);
        for (unsigned I = 1; I < 8; ++I) {
            *Out++ = ':';
            Out = WriteGroup(Groups[I], Out);
        }
        return Out;
    }
    unsigned RunLength = 2;
    for (unsigned Longer; (Longer = Runs & (Zeros >> RunLength)) != 0; ++RunLength)
        Runs = Longer;
    const auto RunStart = static_cast<unsigned>(std::countr_zero(Runs));
    for (unsigned I = 0; I < RunStart; ++I) {
        if (I > 0) *Out++ = ':';
        Out = WriteGroup(Groups[I], Out);
    }
    *Out++ = ':';
    *Out++ = ':';
    for (unsigned I = RunStart + RunLength; I < 8; ++I) {
        if (I > RunStart + RunLength) *Out++ = ':';
        Out = WriteGroup(Groups[I], Out);
    }
    return Out;
}

#if ZANTEL_VECTOR_TEXT6
// The text is laid out as eight pieces of five bytes, each group's ":" and its four digits (40
// bytes in three vectors). The bytes it keeps are marked in one 40-bit mask: the digits past
// each group's leading zeros, the ":" of every group but the first, and for the run of zero
// groups written as "::" its first group's ":" alone, and the last group's ":" as well when it
// runs to the end. The kept bytes are packed eight at a time by a shuffle from a table. No
// branch on the text: the optimised 1M mixed IPv6 list written (bench/engine_bench,
// WriteLines6) in 18.1 ms against 40.1 group by group (medians of alternating runs).

// For every mask of an 8-byte chunk, the shuffle that packs its kept bytes to its start.
struct TPackShuffles {
    alignas(8) unsigned char Index[256][8];

    constexpr TPackShuffles() : Index{} {
        for (unsigned Mask = 0; Mask < 256; ++Mask) {
            unsigned Kept = 0;
            for (unsigned Byte = 0; Byte < 8; ++Byte)
                if (Mask >> Byte & 1) Index[Mask][Kept++] = static_cast<unsigned char>(Byte);
            while (Kept < 8)
                Index[Mask][Kept++] = 0x80;
        }
    }
};
inline constexpr TPackShuffles PackShuffles;

// Count bits from bit From of each piece, of the groups from First on.
constexpr std::uint64_t PieceBits(unsigned From, unsigned Count, unsigned First) noexcept {
    std::uint64_t Bits = 0;
    for (unsigned Group = First; Group < 8; ++Group)
        Bits |= ((std::uint64_t{1} << Count) - 1) << (5 * Group + From);
    return Bits;
}
inline constexpr std::uint64_t FirstDigits = PieceBits(1, 1, 0);
inline constexpr std::uint64_t AllDigits = PieceBits(1, 4, 0);
inline constexpr std::uint64_t InnerColons = PieceBits(0, 1, 1);

// For every pattern of zero groups (bit I for group I), the run written as "::" (the longest of
// two or more, the first of equal ones): the bits of its pieces, taken out, and the ":" put
// back in.
struct TRunBits {
    std::uint64_t Clear[256];
    std::uint64_t Set[256];

    constexpr TRunBits() : Clear{}, Set{} {
        for (unsigned Zeros = 0; Zeros < 256; ++Zeros) {
            unsigned Start = 8, Length = 1;
            for (unsigned First = 0; First < 8; ++First) {
                unsigned Run = 0;
                while (First + Run < 8 && (Zeros >> (First + Run) & 1))
                    ++Run;
                if (Run > Length) {
                    Start = First;
                    Length = Run;
                }
            }
            if (Start == 8) continue;
            for (unsigned Group = Start; Group < Start + Length; ++Group)
                Clear[Zeros] |= std::uint64_t{0x1F} << (5 * Group);
            Set[Zeros] = std::uint64_t{1} << (5 * Start);
            if (Start + Length == 8) Set[Zeros] |= std::uint64_t{1} << 35;
        }
    }
};
inline constexpr TRunBits RunBits;

// Where each byte of the laid-out text comes from: a digit of the first four groups (Low) or
// of the last four (High), 0x80 for neither; and the ":" bytes.
struct TLayout {
    alignas(16) unsigned char FromLow[3][16];
    alignas(16) unsigned char FromHigh[3][16];
    alignas(16) unsigned char Colons[3][16];

    constexpr TLayout() : FromLow{}, FromHigh{}, Colons{} {
        for (unsigned Place = 0; Place < 48; ++Place) {
            unsigned char& Low = FromLow[Place / 16][Place % 16];
            unsigned char& High = FromHigh[Place / 16][Place % 16];
            Low = High = 0x80;
            if (Place >= 40) continue;
            if (Place % 5 == 0) {
                Colons[Place / 16][Place % 16] = ':';
                continue;
            }
            const unsigned Digit = 4 * (Place / 5) + Place % 5 - 1; // 0 to 31
            (Digit < 16 ? Low : High) = static_cast<unsigned char>(Digit % 16);
        }
    }
};
inline constexpr TLayout Layout;

[[gnu::target("ssse3,popcnt"), gnu::always_inline]] inline __m128i
LoadTable(const unsigned char* Bytes) noexcept {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(Bytes));
}

// The shuffle of PackShuffles for Mask, in the low half of a vector.
[[gnu::target("ssse3,popcnt"), gnu::always_inline]] inline __m128i
PackShuffle(unsigned Mask) noexcept {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(PackShuffles.Index[Mask]));
}

// Writes as WritePortable6 does, with SSSE3. Each chunk is stored as eight bytes at the text's
// end so far, and every store stays within the text's room: before the last chunk at most 31
// bytes are kept (the first group's ":" is kept only with its digits left out). Stored there
// rather than in a buffer copied out whole, whose loads wait for the stores: 18.1 ms against
// 22.0.
[[gnu::target("ssse3,popcnt")]] char* WriteVector6(TAddress6 Address, char* Out) noexcept {
    // The sixteen bytes in the text's order, moved from the two registers as they are:
    // _mm_set_epi64x goes through memory here, and its 16-byte load of two 8-byte stores
    // waits for them (WriteLines6, with the buffer above: 27.8 ms against 22.0).
#ifdef __x86_64__
    const __m128i Bytes = _mm_unpacklo_epi64(
        _mm_cvtsi64_si128(static_cast<long long>(__builtin_bswap64(Address.High))),
        _mm_cvtsi64_si128(static_cast<long long>(__builtin_bswap64(Address.Low))));
#else
    const __m128i Bytes = _mm_set_epi64x(static_cast<long long>(__builtin_bswap64(Address.Low)),
                                         static_cast<long long>(__builtin_bswap64(Address.High)));
#endif
    // The 32 digits, groups 0 to 3 in Low and 4 to 7 in High.
    const __m128i Nibble = _mm_set1_epi8(0x0F);
    const __m128i Upper = _mm_and_si128(_mm_srli_epi16(Bytes, 4), Nibble);
    const __m128i Lower = _mm_and_si128(Bytes, Nibble);
    const __m128i Hex = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b',
                                      'c', 'd', 'e', 'f');
    const __m128i Low = _mm_shuffle_epi8(Hex, _mm_unpacklo_epi8(Upper, Lower));
    const __m128i High = _mm_shuffle_epi8(Hex, _mm_unpackhi_epi8(Upper, Lower));
    __m128i Text[3];
    std::uint64_t Zero = 0; // the "0" digits of the layout
    for (unsigned Part = 0; Part < 3; ++Part) {
        Text[Part] =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(Low, LoadTable(Layout.FromLow[Part])),
                                      _mm_shuffle_epi8(High, LoadTable(Layout.FromHigh[Part]))),
                         LoadTable(Layout.Colons[Part]));
        Zero |= std::uint64_t{static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(Text[Part], _mm_set1_epi8('0'))))}
                << (16 * Part);
    }
    // A group's leading zeros, at most three: a zero group keeps its last "0".
    const std::uint64_t Lead1 = Zero & FirstDigits;
    const std::uint64_t Lead2 = Lead1 << 1 & Zero;
    const std::uint64_t Lead3 = Lead2 << 1 & Zero;
    const unsigned Zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(
                               _mm_cmpeq_epi16(Bytes, _mm_setzero_si128()), _mm_setzero_si128()))) &
                           0xFF;
    const std::uint64_t Kept =
        (((AllDigits & ~(Lead1 | Lead2 | Lead3)) | InnerColons) & ~RunBits.Clear[Zeros]) |
        RunBits.Set[Zeros];
    std::size_t At = 0;
    for (unsigned Part = 0; Part < 2; ++Part) {
        // Both chunks of a vector packed by one shuffle.
        const unsigned First = static_cast<unsigned>(Kept >> (16 * Part)) & 0xFF;
        const unsigned Second = static_cast<unsigned>(Kept >> (16 * Part + 8)) & 0xFF;
        const __m128i Packed = _mm_shuffle_epi8(
            Text[Part], _mm_unpacklo_epi64(PackShuffle(First),
                                           _mm_add_epi8(PackShuffle(Second), _mm_set1_epi8(8))));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + At), Packed);
        At += static_cast<unsigned>(__builtin_popcount(First));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + At), _mm_unpackhi_epi64(Packed, Packed));
        At += static_cast<unsigned>(__builtin_popcount(Second));
    }
    const unsigned Last = static_cast<unsigned>(Kept >> 32) & 0xFF;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + At),
                     _mm_shuffle_epi8(Text[2], PackShuffle(Last)));
    return Out + At + static_cast<unsigned>(__builtin_popcount(Last));
}

const bool HasVectorText6 = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
#endif

} // namespace

char* WriteAddr(TAddress6 Address, char* Out) noexcept {
    if (Address.High == 0 && Address.Low >> 32 == 0xFFFF) {
        std::memcpy(Out, "::ffff:", 7);
        return WriteAddr(static_cast<TAddress>(Address.Low), Out + 7);
    }
#if ZANTEL_VECTOR_TEXT6
    if (HasVectorText6 && VectorCodeAllowed()) return WriteVector6(Address, Out);
#endif
    return WritePortable6(Address, Out);
}

namespace detail {

char* WriteAddr6Portable(TAddress6 Address, char* Out) noexcept {
    return Address.High == 0 && Address.Low >> 32 == 0xFFFF ? WriteAddr(Address, Out)
                                                            : WritePortable6(Address, Out);
}

} // namespace detail

char* WriteRangeLine(const TRange6& Range, char* Out) noexcept {
    Out = WriteAddr(Range.First, Out);
    std::memcpy(Out, " - ", 3);
    Out = WriteAddr(Range.Last, Out + 3);
    *Out++ = '\n';
    return Out;
}

std::string AddrToStr(TAddress6 Address) {
    char Buffer[MaxAddr6TextLength];
    return std::string(Buffer, WriteAddr(Address, Buffer));
}

} // namespace zantel

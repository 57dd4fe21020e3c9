// SPDX-License-Identifier: MIT
#include "address_scan.h"

#include "plain_address.h"
#include "vector_code.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

// The vector search for the positions an address may start at: x86-64 with GCC or clang (SSE2,
// which every x86-64 CPU has; 32-bit x86, which may lack it, and where only the window is built,
// takes the portable walk).
#if defined(__x86_64__) && defined(__GNUC__)
#define ZANTEL_VECTOR_SCAN 1
#include <immintrin.h>
#else
#define ZANTEL_VECTOR_SCAN 0
#endif

namespace zantel {

namespace {

// The classes of a character: within an IPv4 field, within an IPv6 field, a decimal digit, a
// hexadecimal digit.
enum : unsigned char { InField4 = 1, InField6 = 2, Digit = 4, HexDigit = 8 };

struct TClassTable {
    unsigned char Class[256];

    constexpr TClassTable() : Class{} {
        for (unsigned C = 0; C < 256; ++C) {
            const bool IsDigit = C >= '0' && C <= '9';
            const bool IsLetter = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
            const bool IsHex = IsDigit || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
            unsigned char Bits = 0;
            if (IsDigit || IsLetter || C == '.') Bits |= InField4 | InField6;
            if (C == ':') Bits |= InField6;
            if (IsDigit) Bits |= Digit;
            if (IsHex) Bits |= HexDigit;
            Class[C] = Bits;
        }
    }
};

constexpr TClassTable Classes;

// The text a scan walks: past its end every character reads as a line break, which starts,
// continues and ends nothing.
struct TText {
    const unsigned char* Data;
    std::size_t Size;
    bool EndsLine;

    unsigned char At(std::size_t Index) const noexcept { return Index < Size ? Data[Index] : '\n'; }
    bool Is(std::size_t Index, unsigned char Bits) const noexcept {
        return (Classes.Class[At(Index)] & Bits) != 0;
    }
};

// grepcidr's hint of an IPv4 address at Index: a digit, with a "." one to three places on.
inline bool Hint4(const TText& Text, std::size_t Index) noexcept {
    return Text.Is(Index, Digit) &&
           (Text.At(Index + 1) == '.' || Text.At(Index + 2) == '.' || Text.At(Index + 3) == '.');
}

// grepcidr's hint of an IPv6 address at Index: "::" and a hexadecimal digit, or one to four
// hexadecimal digits and a ":".
inline bool Hint6(const TText& Text, std::size_t Index) noexcept {
    if (Text.At(Index) == ':') return Text.At(Index + 1) == ':' && Text.Is(Index + 2, HexDigit);
    if (!Text.Is(Index, HexDigit)) return false;
    for (std::size_t Ahead = 1; Ahead <= 4; ++Ahead) {
        if (Text.At(Index + Ahead) == ':') return true;
        if (!Text.Is(Index + Ahead, HexDigit)) return false;
    }
    return false;
}

// What one step of the walk at a position did.
enum class TStep {
    None,    // no hint there: the walk moves one character on
    Skipped, // a field that is no address: the walk moves past it
    Found,   // an address
    Cut,     // a field that runs past the piece: it is skipped on into the next
};

// Reads the dotted quad that starts at P by inet_pton's octet rules, four characters at a time
// (19 bytes from P must be readable): the count of its characters, or 0 for none. What follows
// it is the caller's to judge.
inline std::size_t ReadQuadPrefix(const unsigned char* const Start, TAddress& Address) noexcept {
    const unsigned char* P = Start;
    TAddress Result = 0;
    for (int Octet = 0; Octet < 4; ++Octet) {
        const unsigned D0 = P[0] - 48u, D1 = P[1] - 48u, D2 = P[2] - 48u, D3 = P[3] - 48u;
        const unsigned Two = D1 <= 9, Three = Two & (D2 <= 9);
        if ((D0 > 9) | (Three & (D3 <= 9)) | ((D0 == 0) & Two)) return 0;
        const unsigned Value =
            D0 * (1 + 9 * Two + 90 * Three) + D1 * Two * (1 + 9 * Three) + D2 * Three;
        if (Value > 255) return 0;
        Result = Result << 8 | Value;
        P += 1 + Two + Three;
        if (Octet < 3) {
            if (*P != '.') return 0;
            ++P;
        }
    }
    Address = Result;
    return static_cast<std::size_t>(P - Start);
}

// The end of the field that starts at Position (InField4 or InField6), character by character.
struct TPortableSpan {
    std::size_t operator()(const TText& Text, std::size_t Position,
                           unsigned char Field) const noexcept {
        while (Position < Text.Size && (Classes.Class[Text.Data[Position]] & Field))
            ++Position;
        return Position;
    }
};

// Looks at Position as grepcidr's walk does, moving it on; Span(Text, Position, Field) finds the
// end of a field.
template <class TSpan>
inline TStep StepAt(const TText& Text, std::size_t& Position, TScanFamilies Families,
                    TScanState& State, TTextAddress& Found, const TSpan& Span) noexcept {
    const bool Is4 = Families.Find4 && Hint4(Text, Position);
    if (!Is4 && !(Families.Find6 && Hint6(Text, Position))) {
        ++Position;
        return TStep::None;
    }
    const std::size_t End = Span(Text, Position, Is4 ? InField4 : InField6);
    if (End == Text.Size && !Text.EndsLine) {
        State.Skipping = Is4 ? 4 : 6;
        Position = End;
        return TStep::Cut;
    }
    const std::string_view Chars(reinterpret_cast<const char*>(Text.Data) + Position,
                                 End - Position);
    const bool Read =
        Is4 ? ReadTextAddress4(Chars, Found.Address4) : ReadTextAddress6(Chars, Found.Address6);
    if (Read) {
        Found.Begin = Position;
        Found.End = End;
        Found.Is6 = !Is4;
    }
    Position = End;
    return Read ? TStep::Found : TStep::Skipped;
}

// Moves State past the rest of a field cut at the end of the last piece; false when this piece
// ends within it too.
inline bool SkipCutField(const TText& Text, TScanState& State) noexcept {
    if (State.Skipping == 0) return true;
    const unsigned char Field = State.Skipping == 4 ? InField4 : InField6;
    while (State.From < Text.Size && (Classes.Class[Text.Data[State.From]] & Field))
        ++State.From;
    if (State.From == Text.Size && !Text.EndsLine) return false;
    State.Skipping = 0;
    return true;
}

// The classes of the 64 characters at P, one bit each.
struct TClassBits {
    std::uint64_t Digit = 0, Hex = 0, Dot = 0, Colon = 0, Field4 = 0;
};

#if ZANTEL_VECTOR_SCAN
// The positions among the 16 at P where a hint may stand, one bit each: a superset of the
// hints (a digit with a "." within three; a hexadecimal digit with a ":" within four; "::"),
// each then checked by StepAt. Reads 20 bytes from P.
[[gnu::target("sse2"), gnu::always_inline]] inline unsigned
HintMask(const unsigned char* P) noexcept {
    const __m128i B0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    const __m128i B1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 1));
    const __m128i B2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 2));
    const __m128i B3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 3));
    const __m128i B4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 4));
    const __m128i Dot = _mm_set1_epi8('.'), Colon = _mm_set1_epi8(':');
    const __m128i Digits = _mm_sub_epi8(B0, _mm_set1_epi8('0'));
    const __m128i IsDigit = _mm_cmpeq_epi8(_mm_min_epu8(Digits, _mm_set1_epi8(9)), Digits);
    const __m128i Letters = _mm_sub_epi8(_mm_or_si128(B0, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i IsHex =
        _mm_or_si128(IsDigit, _mm_cmpeq_epi8(_mm_min_epu8(Letters, _mm_set1_epi8(5)), Letters));
    const __m128i Dots = _mm_or_si128(
        _mm_cmpeq_epi8(B1, Dot), _mm_or_si128(_mm_cmpeq_epi8(B2, Dot), _mm_cmpeq_epi8(B3, Dot)));
    const __m128i Colon1 = _mm_cmpeq_epi8(B1, Colon);
    const __m128i Colons =
        _mm_or_si128(_mm_or_si128(Colon1, _mm_cmpeq_epi8(B2, Colon)),
                     _mm_or_si128(_mm_cmpeq_epi8(B3, Colon), _mm_cmpeq_epi8(B4, Colon)));
    const __m128i Hints =
        _mm_or_si128(_mm_and_si128(IsDigit, Dots),
                     _mm_or_si128(_mm_and_si128(IsHex, Colons),
                                  _mm_and_si128(_mm_cmpeq_epi8(B0, Colon), Colon1)));
    return static_cast<unsigned>(_mm_movemask_epi8(Hints));
}

// The positions among the 64 at P where a hint may stand; reads 68 bytes from P.
[[gnu::target("sse2"), gnu::always_inline]] inline std::uint64_t
HintMask64(const unsigned char* P) noexcept {
    return std::uint64_t{HintMask(P)} | std::uint64_t{HintMask(P + 16)} << 16 |
           std::uint64_t{HintMask(P + 32)} << 32 | std::uint64_t{HintMask(P + 48)} << 48;
}

// The end of a field by 16 characters at a time, where Readable allows.
struct TVectorSpan {
    std::size_t Readable;

    [[gnu::target("sse2"), gnu::always_inline]] inline std::size_t
    operator()(const TText& Text, std::size_t Position, unsigned char Field) const noexcept {
        const __m128i Colon = Field == InField6 ? _mm_set1_epi8(':') : _mm_set1_epi8('.');
        while (Position + 16 <= Readable && Position < Text.Size) {
            const __m128i Bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text.Data + Position));
            const __m128i Letters =
                _mm_sub_epi8(_mm_or_si128(Bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
            const __m128i Digits = _mm_sub_epi8(Bytes, _mm_set1_epi8('0'));
            const __m128i In = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(Letters, _mm_set1_epi8(25)), Letters),
                             _mm_cmpeq_epi8(_mm_min_epu8(Digits, _mm_set1_epi8(9)), Digits)),
                _mm_or_si128(_mm_cmpeq_epi8(Bytes, _mm_set1_epi8('.')),
                             _mm_cmpeq_epi8(Bytes, Colon)));
            const unsigned Out = ~static_cast<unsigned>(_mm_movemask_epi8(In)) & 0xFFFF;
            if (Out != 0) {
                Position += static_cast<unsigned>(__builtin_ctz(Out));
                return Position < Text.Size ? Position : Text.Size;
            }
            Position += 16;
        }
        return TPortableSpan()(Text, Position < Text.Size ? Position : Text.Size, Field);
    }
};

// The walk of FindAddressPortable, jumping from one possible hint to the next by a mask of 64
// positions, reused until the walk leaves it, and finding fields' ends 16 characters at a time.
// filtrar on the benchmark's log (bench/filter.sh, 2M lines, medians of 9 interleaved runs on a
// machine other work shared): 356 ms against 519 for the portable walk with the 100-item list,
// 461 against 584 with the 385k-item one; beside a busy loop, 832 against 1287 and 1384
// against 1581.
[[gnu::target("sse2")]] bool FindVector(const TText& Text, std::size_t Readable, std::size_t Limit,
                                        TScanFamilies Families, TScanState& State,
                                        TTextAddress& Found) noexcept {
    if (!SkipCutField(Text, State)) return false;
    const TVectorSpan Span{Readable};
    std::size_t Position = State.From;
    std::size_t Base = 0;   // the first position of Mask
    std::uint64_t Mask = 0; // the possible hints from Base on, when Have
    bool Have = false;
    while (Position < Limit) {
        if (Position + 68 <= Readable) {
            if (!Have || Position - Base >= 64) {
                Base = Position;
                Mask = HintMask64(Text.Data + Base);
                Have = true;
            }
            const std::uint64_t Ahead = Mask >> (Position - Base);
            if (Ahead == 0) {
                Position = Limit - Base < 64 ? Limit : Base + 64;
                continue;
            }
            Position += static_cast<unsigned>(__builtin_ctzll(Ahead));
            if (Position >= Limit) {
                Position = Limit;
                break;
            }
        }
        switch (StepAt(Text, Position, Families, State, Found, Span)) {
        case TStep::Found:
            State.From = Position;
            return true;
        case TStep::Cut:
            State.From = Position;
            return false;
        default:
            break;
        }
    }
    State.From = Position;
    return false;
}

const bool HasVectorScan = __builtin_cpu_supports("sse2");

// TClassBits of the 16 characters at P, into bits Shift to Shift + 15.
[[gnu::target("sse2"), gnu::always_inline]] inline void
ClassChunk(const unsigned char* P, unsigned Shift, TClassBits& Bits) noexcept {
    const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    const __m128i Digits = _mm_sub_epi8(Bytes, _mm_set1_epi8('0'));
    const __m128i IsDigit = _mm_cmpeq_epi8(_mm_min_epu8(Digits, _mm_set1_epi8(9)), Digits);
    const __m128i Letters =
        _mm_sub_epi8(_mm_or_si128(Bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i IsLetter = _mm_cmpeq_epi8(_mm_min_epu8(Letters, _mm_set1_epi8(25)), Letters);
    const __m128i IsHexLetter = _mm_cmpeq_epi8(_mm_min_epu8(Letters, _mm_set1_epi8(5)), Letters);
    const __m128i IsDot = _mm_cmpeq_epi8(Bytes, _mm_set1_epi8('.'));
    const auto Mask = [](__m128i Vector) {
        return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(Vector))};
    };
    Bits.Digit |= Mask(IsDigit) << Shift;
    Bits.Hex |= Mask(_mm_or_si128(IsDigit, IsHexLetter)) << Shift;
    Bits.Dot |= Mask(IsDot) << Shift;
    Bits.Colon |= Mask(_mm_cmpeq_epi8(Bytes, _mm_set1_epi8(':'))) << Shift;
    Bits.Field4 |= Mask(_mm_or_si128(_mm_or_si128(IsDigit, IsLetter), IsDot)) << Shift;
}

struct TVectorClasses {
    [[gnu::target("sse2"), gnu::always_inline]] inline TClassBits
    operator()(const unsigned char* P) const noexcept {
        TClassBits Bits;
        for (unsigned Chunk = 0; Chunk < 4; ++Chunk)
            ClassChunk(P + 16 * Chunk, 16 * Chunk, Bits);
        return Bits;
    }
};
#endif

// The classes of the 64 characters at P, character by character: TVectorClasses' twin.
struct TPortableClasses {
    TClassBits operator()(const unsigned char* P) const noexcept {
        TClassBits Bits;
        for (unsigned Index = 0; Index < 64; ++Index) {
            const std::uint64_t Bit = std::uint64_t{1} << Index;
            const unsigned char Class = Classes.Class[P[Index]];
            if (Class & Digit) Bits.Digit |= Bit;
            if (Class & HexDigit) Bits.Hex |= Bit;
            if (Class & InField4) Bits.Field4 |= Bit;
            if (P[Index] == '.') Bits.Dot |= Bit;
            if (P[Index] == ':') Bits.Colon |= Bit;
        }
        return Bits;
    }
};

// Bits of Word moved Count (1 to 4) places down, the next word's low ones coming in on top:
// bit I says what the character Count places after I's is.
inline std::uint64_t Ahead(std::uint64_t Word, std::uint64_t Next, unsigned Count) noexcept {
    return Word >> Count | Next << (64 - Count);
}

// The masks' word of the characters whose classes are Bits, those of the next 64 being Next:
// grepcidr's hints, as Hint4 and Hint6 give them, for the families looked for.
inline TScanMasks::TWord MakeWord(const TClassBits& Bits, const TClassBits& Next,
                                  TScanFamilies Families) noexcept {
    TScanMasks::TWord Word;
    Word.Field4 = Bits.Field4;
    Word.Field6 = Bits.Field4 | Bits.Colon;
    Word.Colon = Bits.Colon;
    if (Families.Find4)
        Word.Hint4 = Bits.Digit & (Ahead(Bits.Dot, Next.Dot, 1) | Ahead(Bits.Dot, Next.Dot, 2) |
                                   Ahead(Bits.Dot, Next.Dot, 3));
    if (Families.Find6) {
        const std::uint64_t C1 = Ahead(Bits.Colon, Next.Colon, 1),
                            C2 = Ahead(Bits.Colon, Next.Colon, 2),
                            C3 = Ahead(Bits.Colon, Next.Colon, 3),
                            C4 = Ahead(Bits.Colon, Next.Colon, 4);
        const std::uint64_t H1 = Ahead(Bits.Hex, Next.Hex, 1), H2 = Ahead(Bits.Hex, Next.Hex, 2),
                            H3 = Ahead(Bits.Hex, Next.Hex, 3);
        Word.Hint6 =
            (Bits.Hex & (C1 | (H1 & (C2 | (H2 & (C3 | (H3 & C4))))))) | (Bits.Colon & C1 & H2);
    }
    Word.Hint = Word.Hint4 | Word.Hint6;
    return Word;
}

// Makes Masks those of Text for Families (Readable bytes from its start may be read), the
// classes of each 64 characters given by Classify (reading 64 bytes); the last ones are read
// from a copy followed by line breaks, which have no class.
template <class TClassify>
inline void BuildMasks(TScanMasks& Masks, std::string_view Text, std::size_t Readable,
                       TScanFamilies Families, const TClassify& Classify) {
    Masks.Data = reinterpret_cast<const unsigned char*>(Text.data());
    Masks.Size = Text.size();
    Masks.Readable = Readable;
    Masks.Families = Families;
    Masks.Words.resize(Text.size() / 64 + 2);
    const std::size_t Size = Masks.Size, Whole = Size / 64;
    unsigned char Tail[64];
    std::memset(Tail, '\n', sizeof Tail);
    std::memcpy(Tail, Masks.Data + Whole * 64, Size - Whole * 64);
    TClassBits Bits = Whole > 0 ? Classify(Masks.Data) : Classify(Tail);
    for (std::size_t Word = 0; Word <= Whole; ++Word) {
        const TClassBits Next = Word + 1 < Whole    ? Classify(Masks.Data + (Word + 1) * 64)
                                : Word + 1 == Whole ? Classify(Tail)
                                                    : TClassBits{};
        Masks.Words[Word] = MakeWord(Bits, Next, Masks.Families);
        Bits = Next;
    }
    Masks.Words[Whole + 1] = TScanMasks::TWord{};
}

// The first position from From on, before Stop, whose hint bit is set; Stop or past it for none.
inline std::size_t NextHint(const TScanMasks& Masks, std::size_t From, std::size_t Stop) noexcept {
    std::size_t Word = From / 64;
    std::uint64_t Bits = Masks.Words[Word].Hint & (~std::uint64_t{0} << (From % 64));
    while (Bits == 0) {
        if (++Word * 64 >= Stop) return Stop;
        Bits = Masks.Words[Word].Hint;
    }
    return Word * 64 + static_cast<unsigned>(std::countr_zero(Bits));
}

// The end of the field whose characters' bits are Field, from From on: the first position whose
// bit is clear (the text's end at the latest, its bits being clear past it).
inline std::size_t FieldEnd(const TScanMasks& Masks, std::uint64_t TScanMasks::TWord::*Field,
                            std::size_t From) noexcept {
    std::size_t Word = From / 64;
    std::uint64_t Bits = ~(Masks.Words[Word].*Field) & (~std::uint64_t{0} << (From % 64));
    while (Bits == 0)
        Bits = ~(Masks.Words[++Word].*Field);
    return Word * 64 + static_cast<unsigned>(std::countr_zero(Bits));
}

// Whether the IPv6 field of Length (at most 45) characters at Position may be an address by
// its ":": a "::", or at least six (seven groups and a dotted quad, or eight groups). A timestamp
// such as "2026:06:35:50" is thus told from an address without reading it.
inline bool MayBeAddress6(const TScanMasks& Masks, std::size_t Position,
                          std::size_t Length) noexcept {
    const std::size_t Word = Position / 64, Shift = Position % 64;
    std::uint64_t Bits = Masks.Words[Word].Colon >> Shift;
    if (Shift != 0) Bits |= Masks.Words[Word + 1].Colon << (64 - Shift);
    Bits &= (std::uint64_t{1} << Length) - 1;
    if ((Bits & (Bits >> 1)) != 0) return true;
    for (int Cleared = 0; Cleared < 5; ++Cleared) // the lowest five ":" let go: one left?
        Bits &= Bits - 1;
    return Bits != 0;
}

} // namespace

void TScanMasks::BuildPortable(std::string_view Text, std::size_t AReadable,
                               TScanFamilies AFamilies) {
    BuildMasks(*this, Text, AReadable, AFamilies, TPortableClasses());
}

void TScanMasks::Build(std::string_view Text, std::size_t AReadable, TScanFamilies AFamilies) {
#if ZANTEL_VECTOR_SCAN
    if (HasVectorScan && VectorCodeAllowed()) {
        BuildMasks(*this, Text, AReadable, AFamilies, TVectorClasses());
        return;
    }
#endif
    BuildPortable(Text, AReadable, AFamilies);
}

// The walk of FindAddressPortable over a block's masks: from one hint to the next and to a
// field's end by whole words, the hint's family read off its bit, an IPv6 field with too few ":"
// passed over unread, and a dotted quad read where it lies. filtrar on the benchmark's log
// (bench/filter.sh, one thread, medians of 9 interleaved runs): 244 ms against 318 for the
// search of FindVector with the 100-item list, 374 against 417 with the 385k-item one; beside
// a busy loop 250 against 326 and 367 against 410.
bool FindAddress(std::string_view Line, const TScanMasks& Masks, TScanState& State,
                 TTextAddress& Found) noexcept {
    const TText Text{reinterpret_cast<const unsigned char*>(Line.data()), Line.size(), true};
    const std::size_t Base = static_cast<std::size_t>(Text.Data - Masks.Data);
    const std::size_t Stop = Base + Line.size();
    const TScanFamilies Families = Masks.Families;
    std::size_t Position = Base + State.From;
    while (Position < Stop) {
        Position = NextHint(Masks, Position, Stop);
        if (Position >= Stop) break;
        const std::size_t At = Position - Base;
        // The masks' hints look up to four characters on, which may lie past the line: near its
        // end the hint is checked within it.
        const bool Is4 = Stop - Position > 4
                             ? (Masks.Words[Position / 64].Hint4 >> (Position % 64) & 1) != 0
                             : Families.Find4 && Hint4(Text, At);
        if (!Is4 && Stop - Position <= 4 && !(Families.Find6 && Hint6(Text, At))) {
            ++Position;
            continue;
        }
        const std::size_t End =
            std::min(FieldEnd(Masks, Is4 ? &TScanMasks::TWord::Field4 : &TScanMasks::TWord::Field6,
                              Position),
                     Stop);
        const std::size_t Length = End - Position;
        const unsigned char* const Chars = Masks.Data + Position;
        bool Read = false;
        if (Is4) {
            if (Length >= 7 && Length <= 15) {
                // The quad read where it lies when it may be (see AddressAtStart); a field that
                // ends the line may be followed by a digit or "." of the next field, which the
                // reading would take in: the copy decides it.
                const bool InPlace = Position + 20 <= Masks.Readable;
                Read = InPlace && ReadQuadPrefix(Chars, Found.Address4) == Length;
                if (!Read && (!InPlace || End == Stop))
                    Read = ReadTextAddress4(
                        std::string_view(reinterpret_cast<const char*>(Chars), Length),
                        Found.Address4);
            }
        } else if (Length >= 2 && Length <= 45 && MayBeAddress6(Masks, Position, Length)) {
            Read = ReadTextAddress6(std::string_view(reinterpret_cast<const char*>(Chars), Length),
                                    Found.Address6);
        }
        if (Read) {
            Found.Begin = At;
            Found.End = End - Base;
            Found.Is6 = !Is4;
            State.From = Found.End;
            return true;
        }
        Position = End;
    }
    State.From = Line.size();
    return false;
}

bool ReadTextAddress4(std::string_view Text, TAddress& Address) noexcept {
    const std::size_t Size = Text.size();
    if (Size < 7 || Size > 15) return false;
    // A copy with room after it, so that each octet is read four characters at a time with
    // no test of the end (the zeros after the text are no digit and no "."), its length and
    // value by arithmetic rather than a branch per digit: filtrar on the benchmark's log with
    // the 100-item list took 361 ms against 392 with a loop over the digits, 257 against 271
    // with -x and the 385k-item list, 567 against 642 beside a busy loop (medians of 9
    // interleaved runs).
    unsigned char Copy[20] = {};
    std::memcpy(Copy, Text.data(), Size);
    const unsigned char* P = Copy;
    TAddress Result = 0;
    for (int Octet = 0; Octet < 4; ++Octet) {
        const unsigned D0 = P[0] - 48u, D1 = P[1] - 48u, D2 = P[2] - 48u, D3 = P[3] - 48u;
        const unsigned Two = D1 <= 9, Three = Two & (D2 <= 9);
        // Not a digit, four digits, or a leading zero.
        if ((D0 > 9) | (Three & (D3 <= 9)) | ((D0 == 0) & Two)) return false;
        const unsigned Value =
            D0 * (1 + 9 * Two + 90 * Three) + D1 * Two * (1 + 9 * Three) + D2 * Three;
        if (Value > 255) return false;
        Result = Result << 8 | Value;
        P += 1 + Two + Three;
        if (Octet < 3) {
            if (*P != '.') return false;
            ++P;
        }
    }
    if (P != Copy + Size) return false;
    Address = Result;
    return true;
}

bool ReadTextAddress6(std::string_view Text, TAddress6& Address) noexcept {
    if (Text.empty() || Text.size() > 45) return false;
    const auto* P = reinterpret_cast<const unsigned char*>(Text.data());
    const auto* const End = P + Text.size();
    TAddress6 Result;
    if (!detail::ReadAddress6(P, End, Result) || P != End) return false;
    Address = Result;
    return true;
}

bool AddressAtStart(std::string_view Text, std::size_t Readable, TScanFamilies Families,
                    TTextAddress& Found) noexcept {
    if (Families.Find4 && Readable >= 20 && VectorCodeAllowed()) {
        // The quad read where it lies, four characters at a time (its end found by the reading
        // rather than by a pass over the field first): an address when it ends within the text
        // at a character that ends the field too. Any other outcome goes the plain way.
        // filtrar -x on the benchmark's log (medians of 9 to 13 interleaved runs): 128 ms
        // against 159 for the copy with the 100-item list, 246 against 285 with the 385k-item
        // one; beside a busy loop 179 against 242 and 424 against 515.
        const auto* const Start = reinterpret_cast<const unsigned char*>(Text.data());
        TAddress Address;
        const std::size_t End = ReadQuadPrefix(Start, Address);
        if (End > 0 && End <= Text.size() &&
            (End == Text.size() || !(Classes.Class[Start[End]] & InField4))) {
            Found.Begin = 0;
            Found.End = End;
            Found.Is6 = false;
            Found.Address4 = Address;
            return true;
        }
        // No quad, or one read past the text: the plain way decides. A quad within the text
        // whose field goes on: the IPv4 field is no address.
        if (End == 0 || End > Text.size()) return AddressAtStart(Text, Families, Found);
        return Families.Find6 && AddressAtStart(Text, TScanFamilies{false, true}, Found);
    }
    return AddressAtStart(Text, Families, Found);
}

bool AddressAtStart(std::string_view Text, TScanFamilies Families, TTextAddress& Found) noexcept {
    const auto Span = [&](unsigned char Field) {
        std::size_t End = 0;
        while (End < Text.size() && (Classes.Class[static_cast<unsigned char>(Text[End])] & Field))
            ++End;
        return End;
    };
    Found.Begin = 0;
    if (Families.Find4) {
        Found.End = Span(InField4);
        if (ReadTextAddress4(Text.substr(0, Found.End), Found.Address4)) {
            Found.Is6 = false;
            return true;
        }
    }
    if (Families.Find6) {
        Found.End = Span(InField6);
        if (ReadTextAddress6(Text.substr(0, Found.End), Found.Address6)) {
            Found.Is6 = true;
            return true;
        }
    }
    return false;
}

namespace detail {

bool FindAddressPortable(std::string_view Chars, std::size_t Limit, bool EndsLine,
                         TScanFamilies Families, TScanState& State, TTextAddress& Found) noexcept {
    const TText Text{reinterpret_cast<const unsigned char*>(Chars.data()), Chars.size(), EndsLine};
    if (!SkipCutField(Text, State)) return false;
    std::size_t Position = State.From;
    while (Position < Limit) {
        switch (StepAt(Text, Position, Families, State, Found, TPortableSpan())) {
        case TStep::Found:
            State.From = Position;
            return true;
        case TStep::Cut:
            State.From = Position;
            return false;
        default:
            break;
        }
    }
    State.From = Position;
    return false;
}

} // namespace detail

bool FindAddress(std::string_view Chars, std::size_t Readable, std::size_t Limit, bool EndsLine,
                 TScanFamilies Families, TScanState& State, TTextAddress& Found) noexcept {
#if ZANTEL_VECTOR_SCAN
    if (HasVectorScan && VectorCodeAllowed()) {
        const TText Text{reinterpret_cast<const unsigned char*>(Chars.data()), Chars.size(),
                         EndsLine};
        return FindVector(Text, Readable, Limit, Families, State, Found);
    }
#else
    (void)Readable;
#endif
    return detail::FindAddressPortable(Chars, Limit, EndsLine, Families, State, Found);
}

} // namespace zantel

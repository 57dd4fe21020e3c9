// SPDX-License-Identifier: MIT
// The seeded list generator shared by the generator program and the engine benchmarks.
// The random source is its own (splitmix64), so the same seed gives the same list everywhere.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace zantel::bench {

struct TRandom {
    std::uint64_t State;

    std::uint64_t Next() noexcept {
        std::uint64_t Z = (State += 0x9E3779B97F4A7C15u);
        Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9u;
        Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBu;
        return Z ^ (Z >> 31);
    }
    // A value in 0..Bound-1 (Bound > 0); the tiny modulo bias does not matter here.
    std::uint32_t Below(std::uint64_t Bound) noexcept {
        return static_cast<std::uint32_t>(Next() % Bound);
    }
};

enum class TForm { Single, Block, Range };

struct TItem {
    TForm Form;
    std::uint32_t First;
    std::uint32_t Second; // prefix length for a block, last address for a range
};

inline TItem MakeItem(TRandom& Random, TForm Form) {
    const std::uint32_t Address = static_cast<std::uint32_t>(Random.Next() >> 32);
    switch (Form) {
    case TForm::Single:
        return {Form, Address, Address};
    case TForm::Block: {
        const std::uint32_t Length = 20 + Random.Below(13);
        const std::uint32_t Mask = Length == 32 ? 0 : 0xFFFFFFFFu >> Length;
        return {Form, Address & ~Mask, Length};
    }
    case TForm::Range: {
        const std::uint64_t Last = std::uint64_t{Address} + 1 + Random.Below(1023);
        return {Form, Address,
                static_cast<std::uint32_t>(std::min<std::uint64_t>(Last, 0xFFFFFFFFu))};
    }
    }
    return {};
}

inline TItem MakeMixed(TRandom& Random) {
    const std::uint32_t Roll = Random.Below(100);
    return MakeItem(Random, Roll < 60 ? TForm::Single : Roll < 85 ? TForm::Block : TForm::Range);
}

inline char* WriteAddress(std::uint32_t Address, char* Out) {
    const int Length = std::sprintf(Out, "%u.%u.%u.%u", Address >> 24, (Address >> 16) & 0xFF,
                                    (Address >> 8) & 0xFF, Address & 0xFF);
    return Out + Length;
}

// Lines that fail to read, in the ways real lists go wrong, and that iprange rejects too, so
// that both tools read the same (empty) set from them. No words: iprange would look them up
// as host names.
inline void WriteBadLine(TRandom& Random, std::FILE* Out) {
    const std::uint32_t A = Random.Below(256), B = Random.Below(256), C = Random.Below(256);
    switch (Random.Below(3)) {
    case 0:
        std::fprintf(Out, "%u.%u.%u.%u\n", A, B, C, 256 + Random.Below(744));
        break;
    case 1:
        std::fprintf(Out, "%u.%u.%u.%u\n", 256 + Random.Below(744), A, B, C);
        break;
    default:
        std::fprintf(Out, "%u.%u.%u.0/%u\n", A, B, C, 33 + Random.Below(60));
        break;
    }
}

// One line of Item's text, with its line break.
inline std::string ItemText(const TItem& Item) {
    char Line[64];
    char* P = WriteAddress(Item.First, Line);
    if (Item.Form == TForm::Block) {
        P += std::sprintf(P, "/%u", Item.Second);
    } else if (Item.Form == TForm::Range) {
        std::memcpy(P, " - ", 3);
        P = WriteAddress(Item.Second, P + 3);
    }
    *P++ = '\n';
    return std::string(Line, P);
}

// Writes Item's line to Out.
inline void WriteItem(const TItem& Item, std::FILE* Out) {
    const std::string Text = ItemText(Item);
    std::fwrite(Text.data(), 1, Text.size(), Out);
}

// IPv6 items: an address is two 64-bit halves, the high one first.
struct TItem6 {
    TForm Form;
    std::uint64_t High, Low;
    std::uint64_t LastHigh, LastLow; // last address of a range
    unsigned Length;                 // prefix length of a block
};

// Addresses under a pool of 4096 /32 prefixes of 2000::/3, so that entries of a million-line
// list overlap and touch the way real lists do. Blocks are /32 to /128, ranges 2 to 1024
// addresses (kept within the high half's last address).
inline TItem6 MakeItem6(TRandom& Random, TForm Form) {
    const std::uint64_t Prefix = 0x2000000000000000u | std::uint64_t{Random.Below(4096)} << 40;
    const std::uint64_t High = Prefix | (Random.Next() & 0xFFFFFFFFu);
    const std::uint64_t Low = Random.Next();
    switch (Form) {
    case TForm::Single:
        return {Form, High, Low, High, Low, 128};
    case TForm::Block: {
        const unsigned Length = 32 + Random.Below(97);
        const std::uint64_t HighMask = Length >= 64 ? 0 : ~std::uint64_t{0} >> Length;
        const std::uint64_t LowMask = Length <= 64    ? ~std::uint64_t{0}
                                      : Length == 128 ? 0
                                                      : ~std::uint64_t{0} >> (Length - 64);
        return {Form, High & ~HighMask, Low & ~LowMask, 0, 0, Length};
    }
    case TForm::Range: {
        const std::uint64_t Step = 1 + Random.Below(1023);
        const std::uint64_t Last = Low > ~std::uint64_t{0} - Step ? ~std::uint64_t{0} : Low + Step;
        return {Form, High, Low, High, Last, 128};
    }
    }
    return {};
}

inline TItem6 MakeMixed6(TRandom& Random) {
    const std::uint32_t Roll = Random.Below(100);
    return MakeItem6(Random, Roll < 60 ? TForm::Single : Roll < 85 ? TForm::Block : TForm::Range);
}

// The compressed text of an address (the longest run of two or more zero groups as "::"), as
// lists write it; the generator keeps its own writer, so the engine is not measured against
// itself.
inline char* WriteAddress6(std::uint64_t High, std::uint64_t Low, char* Out) {
    unsigned Groups[8];
    for (int I = 0; I < 4; ++I) {
        Groups[I] = static_cast<unsigned>(High >> (48 - 16 * I)) & 0xFFFF;
        Groups[I + 4] = static_cast<unsigned>(Low >> (48 - 16 * I)) & 0xFFFF;
    }
    int Best = -1, BestLength = 1;
    for (int I = 0; I < 8; ++I) {
        int J = I;
        while (J < 8 && Groups[J] == 0)
            ++J;
        if (J - I > BestLength) {
            Best = I;
            BestLength = J - I;
        }
    }
    for (int I = 0; I < 8; ++I) {
        if (I == Best) {
            *Out++ = ':';
            *Out++ = ':';
            I += BestLength - 1;
            continue;
        }
        if (I > 0 && I != Best + BestLength) *Out++ = ':';
        Out += std::sprintf(Out, "%x", Groups[I]);
    }
    return Out;
}

// One line of an IPv6 item's text, with its line break.
inline std::string ItemText6(const TItem6& Item) {
    char Line[128];
    char* P = WriteAddress6(Item.High, Item.Low, Line);
    if (Item.Form == TForm::Block) {
        P += std::sprintf(P, "/%u", Item.Length);
    } else if (Item.Form == TForm::Range) {
        std::memcpy(P, " - ", 3);
        P = WriteAddress6(Item.LastHigh, Item.LastLow, P + 3);
    }
    *P++ = '\n';
    return std::string(Line, P);
}

// One line of a list of both families: IPv4 or IPv6 with equal odds, each mixed as above.
inline std::string MixedText46(TRandom& Random) {
    return Random.Below(2) ? ItemText(MakeMixed(Random)) : ItemText6(MakeMixed6(Random));
}

} // namespace zantel::bench

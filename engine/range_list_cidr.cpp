// SPDX-License-Identifier: MIT
#include "range_list_cidr.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace zantel {

char* WritePrefixLength(unsigned Length, char* Out) noexcept {
    if (Length >= 100) *Out++ = static_cast<char>('0' + Length / 100);
    if (Length >= 10) *Out++ = static_cast<char>('0' + Length / 10 % 10);
    *Out++ = static_cast<char>('0' + Length % 10);
    return Out;
}

namespace {

template <class TAddr>
char* WriteBlockLine(const TBasicPrefixBlock<TAddr>& Block, char* Out) noexcept {
    Out = WriteAddr(Block.First, Out);
    *Out++ = '/';
    Out = WritePrefixLength(Block.Length, Out);
    *Out++ = '\n';
    return Out;
}

} // namespace

char* WritePrefixLine(const TPrefixBlock& Block, char* Out) noexcept {
    return WriteBlockLine(Block, Out);
}

char* WritePrefixLine(const TPrefixBlock6& Block, char* Out) noexcept {
    return WriteBlockLine(Block, Out);
}

namespace {

// "/n\n" for each IPv4 prefix length n, its length in the last of five characters, so that the
// end of a line is one copy.
struct TLengthTexts {
    char Text[33][5];

    constexpr TLengthTexts() : Text{} {
        for (unsigned Length = 0; Length <= 32; ++Length) {
            unsigned Size = 0;
            Text[Length][Size++] = '/';
            if (Length >= 10) Text[Length][Size++] = static_cast<char>('0' + Length / 10);
            Text[Length][Size++] = static_cast<char>('0' + Length % 10);
            Text[Length][Size++] = '\n';
            Text[Length][4] = static_cast<char>(Size);
        }
    }
};

constexpr TLengthTexts LengthTexts;

} // namespace

char* WritePrefixLines(const TRange& Range, char* Out) noexcept {
    // In 64 bits, where one past the space's last address is no special case: each block is
    // the largest power of two that both divides First (2^32 for 0) and fits before the end,
    // found with no branch on its size, and the suffix is one copy from a table. Writing the
    // 2M blocks of the optimised 1M mixed lines: 12.9 ms against 20.5 with ForEachPrefixBlock
    // and WritePrefixLine.
    const std::uint64_t End = std::uint64_t{Range.Last} + 1;
    std::uint64_t First = Range.First;
    do {
        const std::uint64_t Marked = First | std::uint64_t{1} << 32;
        const unsigned AlignedBits = static_cast<unsigned>(std::countr_zero(Marked));
        const unsigned FitBits = static_cast<unsigned>(std::bit_width(End - First)) - 1;
        const unsigned HostBits = std::min(AlignedBits, FitBits);
        Out = WriteAddr(static_cast<TAddress>(First), Out);
        const char* const Suffix = LengthTexts.Text[32 - HostBits];
        std::memcpy(Out, Suffix, 4);
        Out += Suffix[4];
        First += std::uint64_t{1} << HostBits;
    } while (First != End);
    return Out;
}

} // namespace zantel

#include "cli_output.h"

#include "address_text.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace zantel::cli {

namespace {

// Writes a prefix length 0..32 in decimal; returns the end of what was written.
inline char* WritePrefixLength(unsigned Length, char* Out) noexcept {
    if (Length >= 10) *Out++ = static_cast<char>('0' + Length / 10);
    *Out++ = static_cast<char>('0' + Length % 10);
    return Out;
}

} // namespace

TOutputBuffer::TOutputBuffer(int AFd, std::size_t ACapacity)
    : Fd(AFd), Capacity(ACapacity), Buffer(new char[ACapacity]) {}

void TOutputBuffer::Append(std::string_view Text) {
    while (!Text.empty()) {
        if (Used == Capacity) Flush();
        const std::size_t Part = std::min(Text.size(), Capacity - Used);
        std::memcpy(Buffer.get() + Used, Text.data(), Part);
        Used += Part;
        Text.remove_prefix(Part);
    }
}

bool TOutputBuffer::Flush() {
    const char* P = Buffer.get();
    std::size_t Left = Used;
    while (Left > 0 && Error == 0) {
        const ssize_t Written = ::write(Fd, P, Left);
        if (Written < 0) {
            if (errno != EINTR) Error = errno;
            continue;
        }
        if (Written == 0) { // no progress and no reason: taken as a device that stopped
            Error = EIO;
            break;
        }
        P += Written;
        Left -= static_cast<std::size_t>(Written);
    }
    Used = 0;
    return Error == 0;
}

void WriteRangeLines(const TRangeList& List, TOutputBuffer& Out) {
    for (const TRange& Entry : List)
        Out.Commit(WriteRangeLine(Entry, Out.Reserve(MaxRangeLineLength)));
}

void WriteCidrLines(const TRangeList& List, TOutputBuffer& Out) {
    constexpr std::size_t LineRoom = MaxAddrTextLength + 4; // "/nn" and "\n"
    for (const TRange& Entry : List) {
        // 64-bit arithmetic: the block after one that ends at 255.255.255.255 starts at 2^32.
        std::uint64_t First = Entry.First;
        const std::uint64_t End = std::uint64_t{Entry.Last} + 1;
        while (First < End) {
            // The largest block aligned at First that does not run past the range's end.
            const unsigned Aligned =
                First == 0 ? 32u : static_cast<unsigned>(std::countr_zero(First));
            const unsigned Fits = static_cast<unsigned>(std::bit_width(End - First)) - 1;
            const unsigned HostBits = std::min(Aligned, Fits);
            char* P = WriteAddr(static_cast<TAddress>(First), Out.Reserve(LineRoom));
            *P++ = '/';
            P = WritePrefixLength(32 - HostBits, P);
            *P++ = '\n';
            Out.Commit(P);
            First += std::uint64_t{1} << HostBits;
        }
    }
}

} // namespace zantel::cli

// SPDX-License-Identifier: MIT
// Buffered output to a file descriptor, and the writing of range lists as text.
#pragma once

#include "address_text.h"
#include "range_list_cidr.h"
#include "range_types.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace zantel::cli {

// Collects text in one fixed buffer and writes it to Fd with write(2) when full and on Flush.
// A failed write (or one that writes nothing) is remembered (ErrorNumber) and later text is
// dropped.
class TOutputBuffer {
public:
    TOutputBuffer(int AFd, std::size_t ACapacity);
    TOutputBuffer(const TOutputBuffer&) = delete;
    TOutputBuffer& operator=(const TOutputBuffer&) = delete;

    // Room for at least Size more characters (Size <= capacity); returns where they go.
    char* Reserve(std::size_t Size) {
        if (Capacity - Used < Size) Flush();
        return Buffer.get() + Used;
    }
    // Marks the characters written at Reserve's pointer up to End as used.
    void Commit(char* End) noexcept { Used = static_cast<std::size_t>(End - Buffer.get()); }
    // Appends Text (any length; one of at least a quarter of the capacity goes out at once,
    // after what is held, uncopied).
    void Append(std::string_view Text);
    // Writes out everything held; returns false when this or an earlier write failed.
    bool Flush();

    int ErrorNumber() const noexcept { return Error; }

private:
    void Write(const char* Data, std::size_t Size); // to Fd, unless an earlier write failed

    int Fd;
    std::size_t Capacity;
    std::size_t Used = 0;
    int Error = 0;
    std::unique_ptr<char[]> Buffer;
};

// Appends, to Out (a TOutputBuffer), one "a.b.c.d - e.f.g.h" line per entry (the
// RFC 5952 texts for IPv6), in list order.
template <class TAddr, class TOut>
void WriteRangeLines(std::span<const TBasicRange<TAddr>> List, TOut& Out) {
    for (const TBasicRange<TAddr>& Entry : List)
        Out.Commit(WriteRangeLine(Entry, Out.Reserve(MaxRangeLineLengthOf<TAddr>)));
}

// Appends, to Out, for each entry, the fewest prefix blocks that cover exactly it, ascending,
// one "a.b.c.d/n" line each (a single address is "/32", "/128" for IPv6).
template <class TAddr, class TOut>
void WriteCidrLines(std::span<const TBasicRange<TAddr>> List, TOut& Out) {
    if constexpr (TAddressSpace<TAddr>::Bits == 32) {
        // A range's blocks written by one call, with room reserved once (WritePrefixLines).
        for (const TRange& Entry : List)
            Out.Commit(WritePrefixLines(Entry, Out.Reserve(MaxPrefixLinesLength)));
    } else {
        for (const TBasicRange<TAddr>& Entry : List)
            ForEachPrefixBlock(Entry, [&](const TBasicPrefixBlock<TAddr>& Block) {
                Out.Commit(WritePrefixLine(Block, Out.Reserve(MaxPrefixLineLengthOf<TAddr>)));
            });
    }
}

} // namespace zantel::cli

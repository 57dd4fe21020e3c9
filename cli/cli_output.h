// Buffered output to a file descriptor, and the writing of range lists as text.
#pragma once

#include "range_types.h"

#include <cstddef>
#include <memory>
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
    // Appends Text (any length; one of at least the capacity goes out at once, uncopied).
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

// Appends one "a.b.c.d - e.f.g.h" line per entry (the RFC 5952 texts for IPv6), in list order.
void WriteRangeLines(const TRangeList& List, TOutputBuffer& Out);
void WriteRangeLines(const TRangeList6& List, TOutputBuffer& Out);

// Appends, for each entry, the fewest prefix blocks that cover exactly it, ascending, one
// "a.b.c.d/n" line each (a single address is "/32", "/128" for IPv6).
void WriteCidrLines(const TRangeList& List, TOutputBuffer& Out);
void WriteCidrLines(const TRangeList6& List, TOutputBuffer& Out);

} // namespace zantel::cli

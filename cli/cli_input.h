// Streaming input: a file or standard input read in large blocks and split into lines.
#pragma once

#include "range_types.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace zantel::cli {

// Splits what a file descriptor delivers into lines, one block-sized read(2) at a time, so the
// memory taken is the block, not the text. The buffer grows only for a line longer than it.
class TLineReader {
public:
    explicit TLineReader(std::size_t ABlockSize);

    // Reads Fd to its end and calls OnLine(Line, LineNumber) for each line, without its LF and
    // the CR before it, numbered from 1. A UTF-8 byte-order mark at the start is skipped; a last
    // line without a line break counts; every other byte, NUL included, belongs to its line.
    // BeforeRead() runs before each read(2), which may wait for a slow writer: the place to
    // let out what the lines so far have to say. Returns 0, or the errno of the read that failed
    // (lines before it were delivered).
    template <class TOnLine, class TBeforeRead>
    int ReadLines(int Fd, TOnLine&& OnLine, TBeforeRead&& BeforeRead);

private:
    void Grow();

    std::size_t Capacity;
    std::unique_ptr<char[]> Buffer;
};

// An upper bound of the entries a regular file of Size bytes can yield: an entry's line holds
// at least "0.0.0.0" and, but for the last, its line break.
inline std::uint64_t MaxEntriesInText(std::uint64_t Size) noexcept {
    return (Size + 1) / 8;
}

template <class TOnLine, class TBeforeRead>
int TLineReader::ReadLines(int Fd, TOnLine&& OnLine, TBeforeRead&& BeforeRead) {
    static constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";
    std::size_t Begin = 0, End = 0; // the bytes not yet delivered
    std::uint64_t LineNumber = 0;
    bool AtStart = true;
    for (;;) {
        if (Begin > 0) { // keep the partial line, at the front
            std::memmove(Buffer.get(), Buffer.get() + Begin, End - Begin);
            End -= Begin;
            Begin = 0;
        }
        if (End == Capacity) Grow();
        BeforeRead();
        const ssize_t Count = ::read(Fd, Buffer.get() + End, Capacity - End);
        if (Count < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        End += static_cast<std::size_t>(Count);
        if (AtStart) { // a pipe may deliver the mark in pieces
            if (End < 3 && Count > 0) continue;
            if (End >= 3 && std::memcmp(Buffer.get(), ByteOrderMark, 3) == 0) Begin = 3;
            AtStart = false;
        }
        const char* P = Buffer.get() + Begin;
        const char* const Stop = Buffer.get() + End;
        while (const void* Found = std::memchr(P, '\n', static_cast<std::size_t>(Stop - P))) {
            const char* const LineEnd = static_cast<const char*>(Found);
            std::size_t Length = static_cast<std::size_t>(LineEnd - P);
            if (Length > 0 && P[Length - 1] == '\r') --Length;
            OnLine(std::string_view(P, Length), ++LineNumber);
            P = LineEnd + 1;
        }
        Begin = static_cast<std::size_t>(P - Buffer.get());
        if (Count == 0) break;
    }
    if (Begin < End) {
        std::size_t Length = End - Begin;
        if (Buffer[End - 1] == '\r') --Length;
        OnLine(std::string_view(Buffer.get() + Begin, Length), ++LineNumber);
    }
    return 0;
}

} // namespace zantel::cli

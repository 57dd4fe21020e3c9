// SPDX-License-Identifier: MIT
// The list reader: a file or a pipe read to its end into the entries of both families, its bad
// lines reported by number, in line order. Every command of zantel-cli reads its inputs here.
#pragma once

#include "range_types.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace zantel::runtime {

// Which families a reading keeps; the entries of a family left out are counted, never kept.
// With Read6 false, IPv6 lines are read by the IPv4 rules alone, and are bad lines.
struct TFamilyChoice {
    bool Keep4 = true;
    bool Keep6 = true;
    bool Read6 = true;
};

// What reading one input found.
struct TListSummary {
    std::uint64_t Lines = 0;        // every line, blank and comment lines included
    std::uint64_t BadLines = 0;     // lines reported
    std::uint64_t SkippedLines = 0; // lines of a family left out, never reported
    std::uint64_t Entries4 = 0;     // IPv4 entries kept, before any were merged on the way
    std::uint64_t Entries6 = 0;     // IPv6 entries kept
    std::uint64_t LoneCrLine = 0;   // the first bad line holding lines ended by CR alone, or 0
};

// Where a reading's bad lines go, by number, in line order, as they are met (a file read in
// parts: those of its first part as it is read, the others' once they are all done).
class TListReport {
public:
    virtual void BadLine(std::uint64_t Number) = 0;
    // Runs before each read, which may wait for a slow writer: the place to let out what was
    // reported so far, so that a pipe's reader sees the reports as the lines are met.
    virtual void BeforeRead() {}

protected:
    ~TListReport() = default;
};

// Reads Fd from its offset to its end (POSIX systems), appending each entry of a kept family to
// List4 or List6 in line order and reporting each bad line to Report; Summary is set. Entries that
// follow one another in order may be merged on the way (the addresses covered are the same; the
// lists are still to be optimised). A regular file of SplitFileSize or more is read in parts, one a
// thread of the pool, when the run has more than one; its offset is left at the end, as read(2)
// would leave it. Returns 0, or the errno of the read that failed (with a file read in parts,
// the first part's failure; the lines of the parts before it are reported).
int ReadList(int Fd, TRangeList& List4, TRangeList6& List6, TFamilyChoice Families,
             TListReport& Report, TListSummary& Summary);

// Reads a text handed over a piece of whole lines at a time (each piece but the last ends in
// a line break), as ReadList reads a file: the same entries, the same bad lines by number,
// reported as they are met. One thread: the window's input, read in 13 ms a million lines,
// gained less than 4% of a click by a second thread. No byte-order mark is skipped.
class TListTextReader {
public:
    TListTextReader(TRangeList& List4, TRangeList6& List6, TFamilyChoice Families,
                    TListReport& Report);
    TListTextReader(const TListTextReader&) = delete;
    TListTextReader& operator=(const TListTextReader&) = delete;
    ~TListTextReader();

    // Reads the next piece.
    void Read(std::string_view Piece);
    // What the pieces so far held.
    const TListSummary& Summary() const noexcept;

private:
    struct TState;
    std::unique_ptr<TState> State;
};

// Inputs from this size on are read in parts when the run has more than one thread.
inline constexpr std::uint64_t SplitFileSize = std::uint64_t{4} << 20;

} // namespace zantel::runtime

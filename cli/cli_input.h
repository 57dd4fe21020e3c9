// SPDX-License-Identifier: MIT
// Streaming input: a file or standard input read in large blocks and split into lines, in
// memory that does not grow with the input.
#pragma once

#include "range_list_optimiser.h"
#include "range_list_reader.h"
#include "range_types.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace zantel::cli {

// Reduces one line, fed in pieces of any size, to a short line that ReadRangeLine reads exactly
// as it reads the whole line (the same kind, the same entry), in memory that stays under
// MaxLength whatever is fed. The line reader uses it for lines too long to keep whole.
//
// Why the reading cannot change. A line is read as up to three fields: with a "/", the
// address before it and the prefix length after it; else with a "-", the address before the
// first "-" and the one after it; else one address. Until the "/" or the end comes, both
// readings are followed. The reduction only
//  - cuts the line at its first "#" (the rest is comment);
//  - shortens a run of codes 0..32 to its first RunKeep characters, then the first code other
//    than a space met after them if those were all spaces: a run is read only as present or
//    absent and as all spaces or not (trimming, the leading spaces of an integer, the spaces
//    around the "-"; anywhere else any run is an error);
//  - shortens a run of "0" to RunKeep (16) zeros: leading zeros change no value; behind a
//    nonzero digit 16 zeros still overflow 32 bits (decimal and hexadecimal alike), so an
//    out-of-range number stays out of range; "00x1" keeps two zeros, so it never becomes the
//    hexadecimal "0x1"; an IPv6 group of five or more hex digits stays too long;
//  - drops, after its first RunKeep characters, the text that follows the fourth "." of an
//    address in every reading still open (that text is ignored), keeping the "/" and the
//    first "-" that shape the line;
//  - gives up on a line as bad (it is then handed on as "!") once one of its fields holds more
//    than FieldLimit characters after the shortening above, far more than the longest valid
//    address, IPv4 or IPv6 ("ffff:...:ffff", "::ffff:1.2.3.4") or prefix length, can hold.
// The fuzz target fuzz_long_line checks the reduced line against the whole for every line.
class TLineCompactor {
public:
    static constexpr std::size_t RunKeep = 16;
    static constexpr std::size_t FieldLimit = 256;
    // The longest reduced line: three fields, each with its runs, dots and separators, and
    // two stretches of ignored text.
    static constexpr std::size_t MaxLength = 3 * 4 * (FieldLimit + 2) + 4 * RunKeep + 16;

    TLineCompactor() { Reduced.reserve(MaxLength); }

    // Starts a new line.
    void Reset() noexcept;
    // Takes the next characters of the line (no line break among them).
    void Feed(std::string_view Piece);
    // The reduced line, valid until the next Reset or Feed.
    std::string_view Line() const noexcept;

private:
    void Take(char C);
    std::size_t Keep(char C); // appends C or its run's share of it; returns what was appended

    std::string Reduced;
    enum class TRun : unsigned char { None, Blank, Zero } Run = TRun::None;
    std::size_t RunLength = 0;
    bool RunHasOther = false; // a code other than a space was kept from this blank run
    std::size_t IgnoredKept = 0;
    unsigned Dots = 0, DotsAfterDash = 0; // counted up to 4
    std::size_t FieldLength = 0, DashFieldLength = 0, PrefixLength = 0;
    bool Comment = false, Bad = false, Dash = false, Slash = false;
    bool SlashReadingBad = false, DashReadingBad = false;
};

// Where a TLineReader's reading starts: the number of the line before its first, and whether
// it is the start of a file, where a byte-order mark is skipped.
struct TReadStart {
    std::uint64_t LineNumber = 0;
    bool FileStart = true;
};

// A file descriptor as a source of TLineReader: read(2), retried when a signal interrupts it.
struct TFdSource {
    int Fd;
    std::ptrdiff_t operator()(char* Data, std::size_t Room) const noexcept {
        for (;;) {
            const ssize_t Count = ::read(Fd, Data, Room);
            if (Count >= 0) return Count;
            if (errno != EINTR) return -errno;
        }
    }
};

// Splits what a source delivers into lines, one block-sized read at a time, so the memory
// taken is the block, not the text: a line longer than LongLine is finished by a
// TLineCompactor rather than kept whole.
class TLineReader {
public:
    explicit TLineReader(std::size_t ABlockSize, std::size_t ALongLine = std::size_t{1} << 16);

    // Reads Fd to its end and calls OnLine(Line, LineNumber) for each line, without its LF and
    // the CR before it, numbered from 1 (a line longer than LongLine comes reduced, reading
    // the same). A UTF-8 byte-order mark at the start is skipped; a last line without a line
    // break counts; every other byte, NUL included, belongs to its line. BeforeRead() runs
    // before each read(2), which may wait for a slow writer: the place to let out what the
    // lines so far have to say. Returns 0, or the errno of the read that failed (lines before
    // it were delivered).
    template <class TOnLine, class TBeforeRead>
    int ReadLines(int Fd, TOnLine&& OnLine, TBeforeRead&& BeforeRead) {
        return ReadFrom(TFdSource{Fd}, OnLine, BeforeRead);
    }

    // The same over any source: Read(Data, Room) stores up to Room bytes at Data and returns
    // their count, 0 at the end, or a negated errno.
    template <class TRead, class TOnLine, class TBeforeRead>
    int ReadFrom(TRead&& Read, TOnLine&& OnLine, TBeforeRead&& BeforeRead) {
        return ReadBlocksFrom(
            Read,
            [&](std::string_view Text, std::uint64_t& LineNumber) {
                while (!Text.empty()) {
                    const std::size_t Break = Text.find('\n');
                    OnLine(WithoutCr(Text.substr(0, Break)), ++LineNumber);
                    Text.remove_prefix(Break + 1);
                }
            },
            OnLine, BeforeRead);
    }

    // Reads Fd to its end like ReadLines, but hands the common lines over already read, in
    // batches: OnEntries(const TRange* Entries, std::size_t Count) for the entries of IPv4 lines
    // that ReadPlainLines takes (in line order; a blank line gives none), OnEntries6 the same for
    // IPv6, OnLine(Line, LineNumber) every other line, to be read by the full rules. Batches and
    // lines come in line order.
    template <class TOnEntries, class TOnEntries6, class TOnLine, class TBeforeRead>
    int ReadEntries46(int Fd, TOnEntries&& OnEntries, TOnEntries6&& OnEntries6, TOnLine&& OnLine,
                      TBeforeRead&& BeforeRead) {
        return ReadEntriesFrom(TFdSource{Fd}, OnEntries, &OnEntries6, OnLine, BeforeRead);
    }

    // ReadEntries46 over any source; OnEntries6 is a pointer to the IPv6 batch handler, or null
    // for IPv6 lines to come to OnLine.
    template <class TRead, class TOnEntries, class TOnEntries6Ptr, class TOnLine, class TBeforeRead>
    int ReadEntriesFrom(TRead&& Read, TOnEntries&& OnEntries, TOnEntries6Ptr OnEntries6,
                        TOnLine&& OnLine, TBeforeRead&& BeforeRead, TReadStart Start = {});

    // The core of all the above: OnLines(Text, LineNumber) takes Text, whole lines each ended
    // by "\n" (a CR before it still there), and counts them on LineNumber, which holds the
    // number of the line before Text's first; OnLine(Line, LineNumber) takes a line that is not
    // among them (one reduced from a long line, or the last line without a line break), without
    // its line break and the CR before it.
    template <class TRead, class TOnLines, class TOnLine, class TBeforeRead>
    int ReadBlocksFrom(TRead&& Read, TOnLines&& OnLines, TOnLine&& OnLine, TBeforeRead&& BeforeRead,
                       TReadStart Start = {});

    // The number of the last line the last reading delivered.
    std::uint64_t LastLineNumber() const noexcept { return LastLine; }

    // Entries a batch holds.
    static constexpr std::size_t BatchEntries = 4096;

private:
    static std::string_view WithoutCr(std::string_view Line) noexcept {
        if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
        return Line;
    }

    std::size_t Capacity;
    std::size_t LongLine;
    std::unique_ptr<char[]> Buffer;
    TLineCompactor Compactor;
    // Allocated, not constructed: a batch's pages are touched only by the entries stored, so an
    // IPv4 list pays no memory for the IPv6 batch.
    struct TFreeBatch {
        template <class TEntry> void operator()(TEntry* Entries) const noexcept {
            std::allocator<TEntry>().deallocate(Entries, BatchEntries);
        }
    };
    std::unique_ptr<TRange[], TFreeBatch> Batch;
    std::unique_ptr<TRange6[], TFreeBatch> Batch6;
    std::uint64_t LastLine = 0;
};

// An upper bound of the entries a regular file of Size bytes can yield: an entry's line holds
// at least "0.0.0.0" and, but for the last, its line break.
inline std::uint64_t MaxEntriesInText(std::uint64_t Size) noexcept {
    return (Size + 1) / 8;
}

template <class TRead, class TOnLines, class TOnLine, class TBeforeRead>
int TLineReader::ReadBlocksFrom(TRead&& Read, TOnLines&& OnLines, TOnLine&& OnLine,
                                TBeforeRead&& BeforeRead, TReadStart Start) {
    static constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";
    char* const Data = Buffer.get();
    std::size_t Begin = 0, End = 0; // the bytes not yet delivered
    std::size_t Searched = 0;       // Data[Begin, Searched) holds no line break
    std::uint64_t& LineNumber = LastLine;
    LineNumber = Start.LineNumber;
    bool AtStart = Start.FileStart, Long = false;
    for (;;) {
        if (!Long && End - Begin >= LongLine) { // too long to keep: reduce it from here on
            Compactor.Reset();
            Compactor.Feed(std::string_view(Data + Begin, End - Begin));
            Long = true;
            Begin = Searched = End;
        }
        if (Begin > 0) { // keep the partial line, at the front
            std::memmove(Data, Data + Begin, End - Begin);
            End -= Begin;
            Searched -= Begin;
            Begin = 0;
        }
        BeforeRead();
        const std::ptrdiff_t Count = Read(Data + End, Capacity - End);
        if (Count < 0) return static_cast<int>(-Count);
        End += static_cast<std::size_t>(Count);
        if (AtStart) { // a pipe may deliver the mark in pieces
            if (End < 3 && Count > 0) continue;
            if (End >= 3 && std::memcmp(Data, ByteOrderMark, 3) == 0) Begin = Searched = 3;
            AtStart = false;
        }
        // Only the new bytes are searched: a long line costs one pass, however it arrives.
        const char* P = Data + Begin;
        const char* Search = Data + Searched;
        const char* const Stop = Data + End;
        if (Long) {
            const void* const Found =
                std::memchr(Search, '\n', static_cast<std::size_t>(Stop - Search));
            const char* const LineEnd = Found ? static_cast<const char*>(Found) : Stop;
            Compactor.Feed(std::string_view(P, static_cast<std::size_t>(LineEnd - P)));
            if (Found) {
                OnLine(Compactor.Line(), ++LineNumber);
                Long = false;
            }
            P = Search = Found ? LineEnd + 1 : Stop;
        }
        // Every whole line at hand goes in one piece: up to the last line break.
        if (const void* const Last =
                ::memrchr(Search, '\n', static_cast<std::size_t>(Stop - Search))) {
            const char* const Lines = P;
            P = static_cast<const char*>(Last) + 1;
            OnLines(std::string_view(Lines, static_cast<std::size_t>(P - Lines)), LineNumber);
        }
        Begin = static_cast<std::size_t>(P - Data);
        Searched = End;
        if (Count == 0) break;
    }
    if (Long) {
        OnLine(Compactor.Line(), ++LineNumber);
    } else if (Begin < End) {
        OnLine(WithoutCr(std::string_view(Data + Begin, End - Begin)), ++LineNumber);
    }
    return 0;
}

template <class TRead, class TOnEntries, class TOnEntries6Ptr, class TOnLine, class TBeforeRead>
int TLineReader::ReadEntriesFrom(TRead&& Read, TOnEntries&& OnEntries, TOnEntries6Ptr OnEntries6,
                                 TOnLine&& OnLine, TBeforeRead&& BeforeRead, TReadStart Start) {
    constexpr bool With6 = !std::is_same_v<TOnEntries6Ptr, std::nullptr_t>;
    if (!Batch) Batch.reset(std::allocator<TRange>().allocate(BatchEntries));
    if (With6 && !Batch6) Batch6.reset(std::allocator<TRange6>().allocate(BatchEntries));
    TRange6* const Out6 = With6 ? Batch6.get() : nullptr;
    return ReadBlocksFrom(
        Read,
        [&](std::string_view Text, std::uint64_t& LineNumber) {
            while (!Text.empty()) {
                const TPlainLines Taken = ReadPlainLines(Text, Batch.get(), Out6, BatchEntries);
                if (Taken.Entries4 > 0)
                    OnEntries(static_cast<const TRange*>(Batch.get()), Taken.Entries4);
                if constexpr (With6)
                    if (Taken.Entries6 > 0)
                        (*OnEntries6)(static_cast<const TRange6*>(Out6), Taken.Entries6);
                LineNumber += Taken.Lines;
                Text.remove_prefix(Taken.Length);
                if (Text.empty() || Taken.Entries4 + Taken.Entries6 == BatchEntries) continue;
                // A line the common forms do not cover: read by the full rules.
                const std::size_t Break = Text.find('\n');
                OnLine(WithoutCr(Text.substr(0, Break)), ++LineNumber);
                Text.remove_prefix(Break + 1);
            }
        },
        OnLine, BeforeRead, Start);
}

// A part of a file from Offset on, read with pread(2), so that two readers of one file do not
// share its offset: up to Stop, or to the end when Stop is 0.
struct TPreadSource {
    int Fd;
    std::uint64_t Offset;
    std::uint64_t Stop = 0;
    std::ptrdiff_t operator()(char* Data, std::size_t Room) noexcept;
};

// Which families a reading keeps; the entries of a family left out are only counted.
struct TKeptFamilies {
    bool Keep4 = true;
    bool Keep6 = true;
};

// What a chunk of IPv4 entries the second half of a file kept stands for: the entries read into
// it (more than it holds when some were merged), and the order in which it is merged
// (MergeOrderedRun), None when it is not.
struct TChunkFacts {
    std::size_t Read;
    TRunOrder Order;
};

// IPv6 entries kept in a mapping of their own: Count of them from byte Start of the mapping at
// Base, of Bytes in all (page-aligned), its pages taken only as entries reach them. Start is
// where the list they are to join lies within 32 bytes, so that the list can take the pages
// themselves (AppendMappedEntries).
struct TMappedEntries6 {
    void* Base = nullptr;
    std::size_t Bytes = 0;
    std::size_t Start = 0;
    std::size_t Count = 0;
};

// Appends the entries of Mapped to List and unmaps it, leaving Mapped empty. Where List has the
// room reserved and lies at Mapped.Start within 32 bytes, its end is first brought to the
// entries' place within a page table's span (2 MiB) by copies of its last entry, which change
// no set (or, where those would be more than an eighth of the entries, within a page), and the
// mapping's pages are then moved into List's room (mremap), with no copy and no new page; else
// the entries are copied. Joining the 500,000 IPv6 entries of the second half of a 1M-line file
// took 11-15 ms of the main thread by copying (the new pages alone 9 ms), 0.2-0.3 ms this way;
// moved whole, with their page tables, the pages also cost nothing more at their first touch
// where a host shadows page tables (20 ms when moved a page at a time: zantel-cli optimizar on
// 1M mixed IPv6 lines, 114 to 97 ms, medians of 21 interleaved runs).
void AppendMappedEntries(TRangeList6& List, TMappedEntries6& Mapped);

// Unmaps Mapped, its entries unused, and leaves it empty.
void UnmapEntries(TMappedEntries6& Mapped) noexcept;

// The second half of a large regular file, read on a thread of its own from Offset (the start
// of a line) to the end, with ReadPlainLines and, for the lines it leaves, ReadRangeLine46:
// entries of both families are kept in chunks, or the IPv6 ones in a mapping (those of a
// family not kept only counted); a bad line's number is kept, as its distance from the bad line
// before in one to ten bytes, to be handed to the caller's OnBadLine later. It gives up, keeping
// nothing, once the bad lines kept would take more than a fixed 1 MiB (a list of about a million
// bad lines), so that a list of bad lines takes little more memory than when read by one thread.
class TSecondHalf {
public:
    // With Mapped6 (Start and Bytes of a TMappedEntries6, the room for the half's IPv6 entries),
    // those entries are kept in a mapping of that size rather than in chunks, and any that do not
    // fit in chunks after it.
    TSecondHalf(int Fd, std::uint64_t Offset, std::size_t BlockSize, TKeptFamilies AKept = {},
                std::optional<TMappedEntries6> Mapped6 = {});
    TSecondHalf(const TSecondHalf&) = delete;
    TSecondHalf& operator=(const TSecondHalf&) = delete;
    ~TSecondHalf(); // stops the thread and waits for it

    // Waits for the thread; false when it gave up.
    bool Finish();
    // Hands each chunk of IPv4 entries to OnEntries(Entries, Count), the mapped IPv6 entries to
    // OnMapped6(TMappedEntries6&) (which takes them over) and each chunk of IPv6 entries to
    // OnEntries6, freeing it, in line order within each family.
    template <class TOnEntries, class TOnEntries6, class TOnMapped6>
    void MoveEntries(TOnEntries&& OnEntries, TOnEntries6&& OnEntries6, TOnMapped6&& OnMapped6);
    // Hands each bad line's number to OnBadLine(FirstLine + its number in the half), in line
    // order.
    template <class TOnBadLine> void MoveBadLines(std::uint64_t FirstLine, TOnBadLine&& OnBadLine);
    // The entries of the families not kept.
    std::uint64_t Skipped() const noexcept { return SkippedEntries; }
    // The errno of the read that failed, or 0.
    int Error() const noexcept { return ReadError; }
    // The half's lines.
    std::uint64_t Lines() const noexcept { return Reader.LastLineNumber(); }
    // Where the reading ended.
    std::uint64_t EndOffset() const noexcept { return End; }

private:
    // Chunks are mapped one by one and unmapped as soon as handed over, so that the peak is the
    // list and one chunk; small, so that the chunk (and the half's own read block) add little.
    static constexpr std::size_t ChunkBytes = std::size_t{1} << 17; // 128 KiB
    static constexpr std::size_t BadLineBytes = std::size_t{1} << 20;
    static void Unmap(void* Chunk) noexcept;

    // The entries of one family, in chunks of ChunkBytes. IPv4 entries are merged as they come,
    // as the list they join is (AddEntries): an ordered half, ascending or descending, is kept
    // at its blocks, and the join takes each of its chunks without a pass over it.
    template <class TEntry> struct TChunks {
        static constexpr std::size_t ChunkEntries = ChunkBytes / sizeof(TEntry);
        struct TUnmap {
            void operator()(TEntry* Chunk) const noexcept { Unmap(Chunk); }
        };
        std::vector<std::unique_ptr<TEntry, TUnmap>> List;
        std::vector<TChunkFacts> Facts;      // each chunk's
        std::size_t LastUsed = ChunkEntries; // entries in the last chunk

        void Keep(const TEntry* Entries, std::size_t Count);
        template <class TOnEntries> void Move(TOnEntries&& OnEntries);
    };

    void Run(int Fd, std::uint64_t Offset);
    void Keep6(const TRange6* Entries, std::size_t Count);

    TLineReader Reader;
    TKeptFamilies Kept;
    TChunks<TRange> Chunks4;
    TChunks<TRange6> Chunks6;
    TMappedEntries6 Mapped6; // no mapping (Base null) when the IPv6 entries go to chunks
    std::uint64_t SkippedEntries = 0;
    // Each bad line's distance from the one before (from line 0), seven bits a byte, the last
    // byte of each without its top bit.
    std::vector<unsigned char> BadLines;
    std::uint64_t LastBadLine = 0;
    int ReadError = 0;
    std::uint64_t End = 0;
    std::atomic<bool> Stopping{false};
    bool GaveUp = false;
    std::thread Thread;
};

// Maps a fresh chunk of Bytes, zero-filled pages touched only as they are written.
void* MapChunk(std::size_t Bytes);

// Takes the memory pages from Begin to End, about to be written, in one call rather than a
// fault each (where the system offers it; else nothing). A page is taken only if it starts at
// Begin or later and before End, so no page beyond what is written is taken.
void PopulatePages(const void* Begin, const void* End) noexcept;

// Asks that the whole 2 MiB spans from Begin to End be given huge pages as they are touched
// (where the system offers them; else nothing): one page taken where 512 were. A list's room
// and the second half's mapping take it, so that a large list is not paid for a page at a time.
void AdviseHugePages(const void* Begin, const void* End) noexcept;

template <class TEntry>
void TSecondHalf::TChunks<TEntry>::Keep(const TEntry* Entries, std::size_t Count) {
    while (Count > 0) {
        if (LastUsed == ChunkEntries) {
            List.reserve(List.size() + 1);
            Facts.reserve(List.size() + 1);
            List.emplace_back(static_cast<TEntry*>(MapChunk(ChunkBytes)));
            Facts.push_back({0, TRunOrder::None});
            LastUsed = 0;
        }
        TEntry* const Chunk = List.back().get();
        const std::size_t Part = std::min(Count, ChunkEntries - LastUsed);
        PopulatePages(Chunk + LastUsed, Chunk + LastUsed + Part);
        std::memcpy(Chunk + LastUsed, Entries, Part * sizeof(TEntry));
        Facts.back().Read += Part;
        if constexpr (std::is_same_v<TEntry, TRange>) {
            TRunOrder Order;
            TRange* const From = Chunk + LastUsed - (LastUsed > 0);
            LastUsed = static_cast<std::size_t>(
                MergeOrderedRun(Chunk, From, Chunk + LastUsed + Part, Order) - Chunk);
            // The chunk is merged in one order when each part went on in that order.
            TChunkFacts& Chunk4 = Facts.back();
            Chunk4.Order = Chunk4.Read == Part || Chunk4.Order == Order ? Order : TRunOrder::None;
        } else {
            LastUsed += Part;
        }
        Entries += Part;
        Count -= Part;
    }
}

template <class TEntry>
template <class TOnEntries>
void TSecondHalf::TChunks<TEntry>::Move(TOnEntries&& OnEntries) {
    for (std::size_t Index = 0; Index < List.size(); ++Index) {
        const auto* const Chunk = static_cast<const TEntry*>(List[Index].get());
        const std::size_t Count = Index + 1 == List.size() ? LastUsed : ChunkEntries;
        if constexpr (std::is_same_v<TEntry, TRange>)
            OnEntries(Chunk, Count, Facts[Index]);
        else
            OnEntries(Chunk, Count);
        List[Index].reset();
    }
    List.clear();
    Facts.clear();
}

template <class TOnEntries, class TOnEntries6, class TOnMapped6>
void TSecondHalf::MoveEntries(TOnEntries&& OnEntries, TOnEntries6&& OnEntries6,
                              TOnMapped6&& OnMapped6) {
    Chunks4.Move(OnEntries);
    if (Mapped6.Base) OnMapped6(Mapped6);
    Chunks6.Move(OnEntries6);
}

template <class TOnBadLine>
void TSecondHalf::MoveBadLines(std::uint64_t FirstLine, TOnBadLine&& OnBadLine) {
    std::uint64_t Number = FirstLine, Distance = 0;
    unsigned Shift = 0;
    for (const unsigned char Byte : BadLines) {
        Distance |= std::uint64_t{Byte & 0x7Fu} << Shift;
        Shift += 7;
        if (Byte & 0x80) continue;
        Number += Distance;
        OnBadLine(Number);
        Distance = 0;
        Shift = 0;
    }
}

// Files from this size on are read by two threads when the run has two (runtime::ThreadCount).
inline constexpr std::uint64_t SplitFileSize = std::uint64_t{4} << 20;
// The second half's read block: smaller than the first's, as it adds to the peak memory.
inline constexpr std::size_t SecondHalfBlockSize = std::size_t{1} << 16;

// The offset where the second half of a file of Size bytes, read from Start, begins: just past
// the first line break from the middle on; 0 when it is not to be split (too small, a single
// core, no line break near the middle). With MayHold6, it also says whether the lines read past
// that offset, in the same 4 KiB, hold a ":": when they do not, as in an IPv4 list, the second
// half reserves no room for IPv6 entries (about ten times the text in address space, and in
// commit charge where the system counts it strictly), and any it meets come in chunks.
std::uint64_t SecondHalfOffset(int Fd, std::uint64_t Start, std::uint64_t Size,
                               bool* MayHold6 = nullptr);

// The mapping for the IPv6 entries of a second half of Bytes bytes, to join a list that lies at
// Start within 32 bytes: room for as many entries as the text can hold, taken as address space
// only, in whole page tables' spans from the start of one. None when no such stretch of address
// space is to be had.
std::optional<TMappedEntries6> MappedEntriesRoom(std::uint64_t Bytes, std::size_t Start);

// Reads a regular file of Size bytes as TLineReader::ReadEntries46 does (entries of both
// families), the same entries and the same bad lines with the same numbers, in line order
// within each family: a large one by two threads, each reading a half (SecondHalfOffset);
// `optimizar` on 1M mixed lines went from 50 to 36 ms with it (two free cores); on 1M mixed IPv6
// lines, IPv6 taken in batches and by both threads, 181 to 175 ms (cores shared with other work).
// Of the second half, OnBadLine(Number) gets the bad lines' numbers, after all of the first half
// (its lines are read by ReadRangeLine46 there: its entries come to OnEntries and OnEntries6,
// each IPv4 chunk with its TChunkFacts as a third argument; its blank lines go). Its IPv6
// entries are kept in one mapping and handed to OnMapped6(TMappedEntries6&), to take over, when
// Place6() (called once the file is split, before the second half is read) gives the place
// within 32 bytes of the list they are to join; with none, they come in chunks too. Entries of a
// family Kept leaves out are counted on Skipped rather than handed over (the first half's come
// to the handlers, which may count them; only the second half's are counted here). A file of
// less than SplitFileSize costs nothing more. LineCount is set to the number of lines read.
template <class TOnEntries, class TOnEntries6, class TPlace6, class TOnMapped6, class TOnLine,
          class TOnBadLine, class TBeforeRead>
int ReadFileEntries(TLineReader& Reader, int Fd, std::uint64_t Size, TOnEntries&& OnEntries,
                    TOnEntries6&& OnEntries6, TPlace6&& Place6, TOnMapped6&& OnMapped6,
                    TOnLine&& OnLine, TOnBadLine&& OnBadLine, TBeforeRead&& BeforeRead,
                    std::uint64_t& LineCount, TKeptFamilies Kept, std::uint64_t& Skipped) {
    // The file is read from where its offset stands (standard input may be partly read), and
    // its offset is left at the end, as read(2) would leave it.
    const off_t Start = ::lseek(Fd, 0, SEEK_CUR);
    bool MayHold6 = false;
    const std::uint64_t Middle =
        Start >= 0 && static_cast<std::uint64_t>(Start) < Size
            ? SecondHalfOffset(Fd, static_cast<std::uint64_t>(Start), Size, &MayHold6)
            : 0;
    std::optional<TSecondHalf> Second;
    if (Middle > 0) {
        std::optional<TMappedEntries6> Mapped6;
        if (Kept.Keep6 && MayHold6)
            if (const std::optional<std::size_t> Place = Place6())
                Mapped6 = MappedEntriesRoom(Size - Middle, *Place);
        try {
            Second.emplace(Fd, Middle, SecondHalfBlockSize, Kept, Mapped6);
        } catch (const std::system_error&) {
            // No thread to be had: one reads it all.
            if (Mapped6) UnmapEntries(*Mapped6);
        }
    }
    if (!Second) {
        const int Error = Reader.ReadEntries46(Fd, OnEntries, OnEntries6, OnLine, BeforeRead);
        LineCount = Reader.LastLineNumber();
        return Error;
    }
    if (const int Error =
            Reader.ReadEntriesFrom(TPreadSource{Fd, static_cast<std::uint64_t>(Start), Middle},
                                   OnEntries, &OnEntries6, OnLine, BeforeRead)) {
        LineCount = Reader.LastLineNumber();
        return Error;
    }
    const std::uint64_t FirstHalfLines = Reader.LastLineNumber();
    if (!Second->Finish()) { // it gave up: the second half is read here
        Second.reset();
        ::lseek(Fd, static_cast<off_t>(Middle), SEEK_SET);
        const int Error = Reader.ReadEntriesFrom(TFdSource{Fd}, OnEntries, &OnEntries6, OnLine,
                                                 BeforeRead, TReadStart{FirstHalfLines, false});
        LineCount = Reader.LastLineNumber();
        return Error;
    }
    LineCount = FirstHalfLines + Second->Lines();
    Skipped += Second->Skipped();
    Second->MoveEntries(OnEntries, OnEntries6, OnMapped6);
    Second->MoveBadLines(FirstHalfLines, OnBadLine);
    BeforeRead(); // what the second half's lines have to say goes out now, as a read's would
    ::lseek(Fd, static_cast<off_t>(Second->EndOffset()), SEEK_SET);
    return Second->Error();
}

} // namespace zantel::cli

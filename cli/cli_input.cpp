// SPDX-License-Identifier: MIT
#include "cli_input.h"

#include "task_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <sys/mman.h>
#include <type_traits>

namespace zantel::cli {

TLineReader::TLineReader(std::size_t ABlockSize, std::size_t ALongLine)
    : Capacity(std::max(ABlockSize, ALongLine + 1)), LongLine(ALongLine),
      Buffer(new char[Capacity]) {}

void TLineCompactor::Reset() noexcept {
    Reduced.clear();
    Run = TRun::None;
    RunLength = IgnoredKept = FieldLength = DashFieldLength = PrefixLength = 0;
    Dots = DotsAfterDash = 0;
    RunHasOther = Comment = Bad = Dash = Slash = SlashReadingBad = DashReadingBad = false;
}

std::string_view TLineCompactor::Line() const noexcept {
    // With a "-" and no "/", the line is read by its "-" alone.
    if (Bad || (Dash && DashReadingBad && !Slash)) return "!";
    return Reduced;
}

std::size_t TLineCompactor::Keep(char C) {
    if (static_cast<unsigned char>(C) <= 32) {
        if (Run != TRun::Blank) {
            Run = TRun::Blank;
            RunLength = 0;
            RunHasOther = false;
        }
        if (++RunLength > RunKeep && (C == ' ' || RunHasOther)) return 0;
        RunHasOther |= C != ' ';
    } else if (C == '0') {
        if (Run != TRun::Zero) {
            Run = TRun::Zero;
            RunLength = 0;
        }
        if (++RunLength > RunKeep) return 0;
    } else {
        Run = TRun::None;
    }
    Reduced.push_back(C);
    return 1;
}

void TLineCompactor::Take(char C) {
    if (C == '#') {
        Comment = true;
        return;
    }
    if (Slash) { // the prefix length: an integer and the trimming
        PrefixLength += Keep(C);
        if (PrefixLength > FieldLimit) Bad = true;
        return;
    }
    if (C == '/') {
        // Read as address and prefix length from here on: bad if the address already is.
        Slash = true;
        Bad = SlashReadingBad;
        Run = TRun::None;
        Reduced.push_back(C);
        return;
    }
    if (C == '-' && !Dash) {
        Dash = true;
        Run = TRun::None;
        IgnoredKept = 0;
        Reduced.push_back(C);
        if (Dots < 4) ++FieldLength; // within an octet of the address before a "/"
        return;
    }
    // Whether C lies within an octet (not after the fourth ".") of some reading still open:
    // the one address (or the one before the "/"), or the address after the "-".
    const bool InAddress = Dots < 4 && !SlashReadingBad;
    const bool InSecond = Dash && DotsAfterDash < 4 && !DashReadingBad;
    if (C == '.') {
        Dots += Dots < 4;
        if (Dash) DotsAfterDash += DotsAfterDash < 4;
    }
    if (!InAddress && !InSecond) { // ignored by every reading: keep its start only
        Run = TRun::None;
        if (IgnoredKept < RunKeep) {
            ++IgnoredKept;
            Reduced.push_back(C);
        }
        return;
    }
    IgnoredKept = 0;
    const std::size_t Kept = Keep(C);
    if (InAddress) {
        FieldLength = C == '.' ? 0 : FieldLength + Kept;
        if (FieldLength > FieldLimit) SlashReadingBad = true;
    }
    if (InSecond) {
        DashFieldLength = C == '.' ? 0 : DashFieldLength + Kept;
        if (DashFieldLength > FieldLimit) DashReadingBad = true;
    }
    // Before a "-" the address is every reading's; after it, bad in both readings is bad.
    if (SlashReadingBad && (!Dash || DashReadingBad)) Bad = true;
}

void TLineCompactor::Feed(std::string_view Piece) {
    const char* P = Piece.data();
    const char* const End = P + Piece.size();
    while (P != End && !Comment && !Bad) {
        // A run past what is kept of it changes nothing: skip it in one tight loop (a line of
        // 100 MB of spaces).
        if (Run == TRun::Blank && RunLength > RunKeep) {
            if (RunHasOther)
                while (P != End && static_cast<unsigned char>(*P) <= 32)
                    ++P;
            else
                while (P != End && *P == ' ')
                    ++P;
            if (P == End) break;
        } else if (Run == TRun::Zero && RunLength > RunKeep) {
            while (P != End && *P == '0')
                ++P;
            if (P == End) break;
        }
        Take(*P++);
    }
}

std::ptrdiff_t TPreadSource::operator()(char* Data, std::size_t Room) noexcept {
    if (Stop > 0) Room = static_cast<std::size_t>(std::min<std::uint64_t>(Room, Stop - Offset));
    if (Room == 0) return 0;
    for (;;) {
        const ssize_t Count = ::pread(Fd, Data, Room, static_cast<off_t>(Offset));
        if (Count >= 0) {
            Offset += static_cast<std::uint64_t>(Count);
            return Count;
        }
        if (errno != EINTR) return -errno;
    }
}

std::uint64_t SecondHalfOffset(int Fd, std::uint64_t Start, std::uint64_t Size, bool* MayHold6) {
    if (Size - Start < SplitFileSize || runtime::ThreadCount() < 2) return 0;
    char Probe[4096];
    const std::uint64_t From = Start + (Size - Start) / 2;
    const ssize_t Count = ::pread(Fd, Probe, sizeof Probe, static_cast<off_t>(From));
    if (Count <= 0) return 0;
    const void* const Break = std::memchr(Probe, '\n', static_cast<std::size_t>(Count));
    if (!Break) return 0;
    const auto After = static_cast<const char*>(Break) + 1;
    if (MayHold6)
        *MayHold6 =
            std::memchr(After, ':', static_cast<std::size_t>(Probe + Count - After)) != nullptr;
    return From + static_cast<std::uint64_t>(After - Probe);
}

void TSecondHalf::Unmap(void* Chunk) noexcept {
    ::munmap(Chunk, ChunkBytes);
}

namespace {

// The bytes one page table maps (x86-64 and arm64 with 4 KiB pages). Pages moved by mremap to
// the same place within such a span keep their page table, moved whole; any other move goes a
// page at a time, and on a host that shadows the guest's page tables each such page then
// costs its first touch again: touching the 500,000 entries (16 MB) moved to join a 1M-line
// IPv6 list took 20 ms, against 0.2 ms for the same pages moved whole.
constexpr std::size_t PageTableSpan = std::size_t{1} << 21;

// Value rounded up to a multiple of Power, a power of two.
template <class T> constexpr T RoundUp(T Value, std::type_identity_t<T> Power) noexcept {
    return (Value + Power - 1) & ~(Power - 1);
}

// The address of P, rounded up to a multiple of Power, a power of two.
inline std::uintptr_t RoundUp(const void* P, std::uintptr_t Power) noexcept {
    return RoundUp(reinterpret_cast<std::uintptr_t>(P), Power);
}

} // namespace

void* MapChunk(std::size_t Bytes) {
    void* const Chunk =
        ::mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Chunk == MAP_FAILED) throw std::bad_alloc();
    return Chunk;
}

void PopulatePages(const void* Begin, const void* End) noexcept {
#ifdef MADV_POPULATE_WRITE
    static const auto Page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // Whole pages only: the one Begin lies in is already taken when anything precedes Begin.
    const std::uintptr_t From = RoundUp(Begin, Page), To = RoundUp(End, Page);
    if (From < To) ::madvise(reinterpret_cast<void*>(From), To - From, MADV_POPULATE_WRITE);
#else
    (void)Begin;
    (void)End;
#endif
}

void AdviseHugePages(const void* Begin, const void* End) noexcept {
#ifdef MADV_HUGEPAGE
    // A new page costs far more than its share of a huge one: on a host that shadows the guest's
    // page tables, writing 32 MB of new pages took 50-90 ms a page at a time and 2 ms as huge
    // pages; zantel-cli optimizar on 1M mixed lines, IPv4 53.7 to 45.6 ms, IPv6 103.5 to 80.0
    // (medians of 11 interleaved runs), peak memory IPv4 11.1 to 12.1 MiB, IPv6 35.1 to 36.2.
    const std::uintptr_t From = RoundUp(Begin, PageTableSpan);
    const std::uintptr_t To = reinterpret_cast<std::uintptr_t>(End) & ~(PageTableSpan - 1);
    if (From < To) ::madvise(reinterpret_cast<void*>(From), To - From, MADV_HUGEPAGE);
#else
    (void)Begin;
    (void)End;
#endif
}

std::optional<TMappedEntries6> MappedEntriesRoom(std::uint64_t Bytes, std::size_t Start) {
    // As many entries as the text can hold: each line holds "::" and, but for the last, its line
    // break.
    const std::uint64_t Room = Start + (Bytes + 1) / 3 * sizeof(TRange6);
    if (Start >= sizeof(TRange6) ||
        Room > std::numeric_limits<std::size_t>::max() - 2 * PageTableSpan)
        return std::nullopt;
    TMappedEntries6 Mapped;
    // Whole spans from the start of one, so that the pages can move whole (MovePages).
    Mapped.Bytes = static_cast<std::size_t>(RoundUp(Room, PageTableSpan));
    Mapped.Start = Start;
    const std::size_t Reserved = Mapped.Bytes + PageTableSpan;
    void* const Raw = ::mmap(nullptr, Reserved, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (Raw == MAP_FAILED) return std::nullopt;
    const auto From = reinterpret_cast<std::uintptr_t>(Raw);
    const std::uintptr_t Base = RoundUp(From, PageTableSpan);
    if (Base > From) ::munmap(Raw, Base - From);
    if (From + Reserved > Base + Mapped.Bytes)
        ::munmap(reinterpret_cast<void*>(Base + Mapped.Bytes),
                 From + Reserved - Base - Mapped.Bytes);
    Mapped.Base = reinterpret_cast<void*>(Base);
    AdviseHugePages(Mapped.Base, static_cast<char*>(Mapped.Base) + Mapped.Bytes);
    return Mapped;
}

void UnmapEntries(TMappedEntries6& Mapped) noexcept {
    if (Mapped.Base) ::munmap(Mapped.Base, Mapped.Bytes);
    Mapped = {};
}

namespace {

// Where Mapped's entries start.
TRange6* EntriesOf(const TMappedEntries6& Mapped) noexcept {
    return reinterpret_cast<TRange6*>(static_cast<char*>(Mapped.Base) + Mapped.Start);
}

// Moves the pages of Mapped that hold its entries to the end of List, as AppendMappedEntries
// describes; false, with List as it was but for copies of its last entry, when it cannot.
bool MovePages(TRangeList6& List, TMappedEntries6& Mapped) {
#ifdef MREMAP_FIXED
    const auto Page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto Data = reinterpret_cast<std::uintptr_t>(List.data());
    const auto Base = reinterpret_cast<std::uintptr_t>(Mapped.Base);
    if (Data % sizeof(TRange6) != Mapped.Start) return false;
    // Copies of the last entry bring the end of the list to the entries' place within a span
    // of Within bytes; the pages then go to To, from the page that holds the end. An empty
    // list takes a span of copies more, so that the page joined is the list's.
    const std::uintptr_t End = Data + List.size() * sizeof(TRange6);
    const auto PadFor = [&](std::uintptr_t Within) {
        std::size_t Pad = ((Base + Mapped.Start - End) & (Within - 1)) / sizeof(TRange6);
        if (End + Pad * sizeof(TRange6) - Mapped.Start < Data) Pad += Within / sizeof(TRange6);
        return Pad;
    };
    // The same place within a page table's span when the copies take no more than an eighth of
    // the entries moved (their new pages cost about what the moved pages would, a page each).
    std::size_t Pad = PadFor(PageTableSpan);
    if (Pad > Mapped.Count / 8) Pad = PadFor(Page);
    const std::uintptr_t To = End + Pad * sizeof(TRange6) - Mapped.Start;
    // The pages to move: whole spans (the mapping is whole spans) where the list's room holds
    // them, so that the last one also moves whole, else whole pages.
    const std::uintptr_t Limit = Data + List.capacity() * sizeof(TRange6);
    const std::size_t Needed = RoundUp(Mapped.Start + Mapped.Count * sizeof(TRange6), Page);
    const std::size_t Spans = RoundUp(Needed, PageTableSpan);
    const std::size_t Bytes = To + Spans <= Limit ? Spans : Needed;
    // Room for the pages, and for the one free slot past the entries that the list keeps.
    if (List.capacity() - List.size() < Pad + Mapped.Count + 1 || Limit < To + Bytes) return false;
    List.insert(List.end(), Pad, List.empty() ? EntriesOf(Mapped)[0] : List.back());
    // The list's bytes on the page the entries join go before them, where the mapping has none.
    std::memcpy(Mapped.Base, reinterpret_cast<const void*>(To), Mapped.Start);
    if (::mremap(Mapped.Base, Bytes, Bytes, MREMAP_MAYMOVE | MREMAP_FIXED,
                 reinterpret_cast<void*>(To)) == MAP_FAILED)
        return false;
    if (Bytes < Mapped.Bytes)
        ::munmap(static_cast<char*>(Mapped.Base) + Bytes, Mapped.Bytes - Bytes);
    // The entries are in place: the list takes them as its own with a copy onto themselves,
    // which copies nothing.
    const TRange6* const Moved = List.data() + List.size();
    List.insert(List.end(), Moved, Moved + Mapped.Count);
    Mapped = {};
    return true;
#else
    (void)List;
    (void)Mapped;
    return false;
#endif
}

} // namespace

void AppendMappedEntries(TRangeList6& List, TMappedEntries6& Mapped) {
    if (Mapped.Count > 0 && !MovePages(List, Mapped)) {
        const TRange6* const Entries = EntriesOf(Mapped);
        if (List.capacity() - List.size() < Mapped.Count + 1)
            List.reserve(List.size() + Mapped.Count + 1);
        PopulatePages(List.data() + List.size(), List.data() + List.size() + Mapped.Count);
        List.insert(List.end(), Entries, Entries + Mapped.Count);
    }
    UnmapEntries(Mapped);
}

TSecondHalf::TSecondHalf(int Fd, std::uint64_t Offset, std::size_t BlockSize, TKeptFamilies AKept,
                         std::optional<TMappedEntries6> AMapped6)
    : Reader(BlockSize), Kept(AKept), Mapped6(AMapped6.value_or(TMappedEntries6{})),
      Thread([this, Fd, Offset] { Run(Fd, Offset); }) {}

TSecondHalf::~TSecondHalf() {
    Stopping = true;
    if (Thread.joinable()) Thread.join();
    UnmapEntries(Mapped6);
}

void TSecondHalf::Keep6(const TRange6* Entries, std::size_t Count) {
    if (Mapped6.Base && !Chunks6.List.size()) {
        const std::size_t Room = (Mapped6.Bytes - Mapped6.Start) / sizeof(TRange6) - Mapped6.Count;
        const std::size_t Part = std::min(Count, Room);
        TRange6* const To = EntriesOf(Mapped6) + Mapped6.Count;
        PopulatePages(To, To + Part);
        std::memcpy(static_cast<void*>(To), Entries, Part * sizeof(TRange6));
        Mapped6.Count += Part;
        Entries += Part;
        Count -= Part;
    }
    // What the mapping has no room for (a file that grew as it was read) goes on in chunks.
    if (Count > 0) Chunks6.Keep(Entries, Count);
}

bool TSecondHalf::Finish() {
    Thread.join();
    return !GaveUp;
}

void TSecondHalf::Run(int Fd, std::uint64_t Offset) {
    // The entries of one family kept in Chunks, or only counted when the family is not kept.
    const auto KeepIn = [this](auto& Chunks, bool Keeps) {
        return [this, Into = &Chunks, Keeps](const auto* Entries, std::size_t Count) {
            if (GaveUp) return;
            if (Keeps)
                Into->Keep(Entries, Count);
            else
                SkippedEntries += Count;
        };
    };
    const auto Keep4 = KeepIn(Chunks4, Kept.Keep4);
    const auto KeepEntries6 = [this](const TRange6* Entries, std::size_t Count) {
        if (GaveUp) return;
        if (Kept.Keep6)
            Keep6(Entries, Count);
        else
            SkippedEntries += Count;
    };
    // Nothing may leave the thread: running out of memory here gives up, and the caller reads
    // the half itself.
    try {
        TPreadSource Source{Fd, Offset};
        ReadError = Reader.ReadEntriesFrom(
            [&](char* Data, std::size_t Room) -> std::ptrdiff_t {
                return Stopping || GaveUp ? 0 : Source(Data, Room);
            },
            Keep4, &KeepEntries6,
            [&](std::string_view Line, std::uint64_t Number) {
                if (GaveUp) return;
                TRange Entry4;
                TRange6 Entry6;
                switch (ReadRangeLine46(Line, Entry4, Entry6)) {
                case TLineKind46::Entry4:
                    Keep4(&Entry4, 1);
                    break;
                case TLineKind46::Entry6:
                    KeepEntries6(&Entry6, 1);
                    break;
                case TLineKind46::Blank:
                    break;
                case TLineKind46::Bad: {
                    if (BadLines.size() + 10 > BadLineBytes) {
                        GaveUp = true;
                        break;
                    }
                    std::uint64_t Distance = Number - LastBadLine;
                    LastBadLine = Number;
                    for (; Distance >= 0x80; Distance >>= 7)
                        BadLines.push_back(static_cast<unsigned char>(Distance | 0x80));
                    BadLines.push_back(static_cast<unsigned char>(Distance));
                    break;
                }
                }
            },
            [] {}, TReadStart{0, false});
        End = Source.Offset;
    } catch (const std::bad_alloc&) {
        GaveUp = true;
    }
    if (GaveUp) {
        Chunks4.List.clear();
        Chunks6.List.clear();
        UnmapEntries(Mapped6);
        BadLines.clear();
    }
}

} // namespace zantel::cli

// SPDX-License-Identifier: MIT
// The run's memory tricks, all in this one place: room reserved as address space, pages taken
// in one call, huge pages, pages moved rather than copied, and the window's heap. Each pays on
// a host where a new page is dear (bench/tricks.sh gives the figures). ZANTEL_PLAIN_MEMORY=1
// turns every one of them off, leaving plain std::vector and malloc, so that a fault in a trick
// can be told from a fault elsewhere and the tests can run both ways.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace zantel::runtime {

// True when the environment holds ZANTEL_PLAIN_MEMORY=1 (read once): every call below then
// does the plain thing.
bool PlainMemory() noexcept;

// Takes the pages from Begin to End, about to be written, in one call rather than a fault each
// (where the system offers it; else nothing). Only pages that start at Begin or later and
// before End are taken, so no page beyond what is written is.
void PopulatePages(const void* Begin, const void* End) noexcept;

// Asks that the whole 2 MiB spans from Begin to End be given huge pages as they are touched
// (where the system offers them; else nothing): one page fault where there were 512.
void AdviseHugePages(const void* Begin, const void* End) noexcept;

// Reserves room in List for Count entries in all, as address space (its pages are taken only as
// entries reach them, under huge pages), so that a list whose bound is known never copies
// itself as it grows. Does nothing with plain memory, or when the address space is not to be had.
template <class TEntry> void ReserveRoom(std::vector<TEntry>& List, std::uint64_t Count) noexcept {
    if (PlainMemory() || Count <= List.capacity() || Count > List.max_size()) return;
    try {
        List.reserve(static_cast<std::size_t>(Count));
        AdviseHugePages(List.data(), List.data() + List.capacity());
    } catch (const std::bad_alloc&) {
        // The list grows as it fills instead.
    }
}

namespace detail {
// A mapping of Bytes, its pages taken as written, placed so that byte Start lies at the start
// of a 2 MiB span plus Start; null when none is to be had.
void* MapRoom(std::size_t Bytes) noexcept;
void UnmapRoom(void* Base, std::size_t Bytes) noexcept;
// Moves the Bytes of pages at Base (a MapRoom mapping) to To, which lies at the same place
// within a page; false when the system cannot.
bool MovePages(void* Base, std::size_t Bytes, void* To) noexcept;
std::size_t PageSize() noexcept;
// Gives back the whole pages from Begin to End of a MapRoom mapping; they read as zeros after.
void DropPages(const void* Begin, const void* End) noexcept;
inline constexpr std::size_t SpanBytes = std::size_t{1} << 21; // one page table's span
} // namespace detail

// Entries gathered apart from the list they are to join (a part of a file read on another
// thread, or a pipe's entries): contiguous, growing without a copy up to the room it was made
// with, and joined to the list by AppendRoom with its pages moved rather than copied. With plain
// memory, or no address space to be had, it is a std::vector.
template <class TEntry> class TEntryRoom {
public:
    TEntryRoom() = default;
    TEntryRoom(const TEntryRoom&) = delete;
    TEntryRoom& operator=(const TEntryRoom&) = delete;
    ~TEntryRoom() { Release(); }

    TEntry* data() noexcept { return Mapped ? MappedEntries() : Plain.data(); }
    std::size_t size() const noexcept { return Mapped ? Count : Plain.size(); }
    // Appends Size entries (more than the room holds moves them all to a std::vector).
    void Append(const TEntry* Entries, std::size_t Size);
    // Keeps the first Size entries.
    void Truncate(std::size_t Size) noexcept {
        if (Mapped)
            Count = Size;
        else
            Plain.resize(Size);
    }
    // Frees the entries.
    void Release() noexcept;
    // Takes room for up to Capacity entries as address space, to join a list whose data lies
    // at Align bytes past a multiple of sizeof(TEntry). Before the first entry; with plain
    // memory, or no address space to be had, nothing.
    void Reserve(std::uint64_t Capacity, std::size_t Align) noexcept;

    template <class T> friend void AppendRoom(std::vector<T>& List, TEntryRoom<T>& Room);

private:
    TEntry* MappedEntries() const noexcept {
        return reinterpret_cast<TEntry*>(static_cast<char*>(Mapped) + Start);
    }
    std::size_t Capacity() const noexcept { return (Bytes - Start) / sizeof(TEntry); }

    void* Mapped = nullptr; // MapRoom's mapping, or null for Plain
    std::size_t Bytes = 0;
    std::size_t Start = 0; // the first entry's byte in the mapping
    std::size_t Count = 0;
    std::vector<TEntry> Plain;
};

// Appends Room's entries to List and frees Room. Where List has the room reserved and lies at
// the place the room was made for, the pages move into List (the end of List first brought to
// the entries' place within a 2 MiB span, or within a page, by copies of its last entry, which
// change no set: the list is to be optimised), with no copy and no new page; else they are
// copied. Joining the 500,000 IPv6 entries of the second half of a 1M-line file took 11-15 ms of
// the calling thread by copying (the new pages alone 9 ms), 0.2-0.3 ms this way.
template <class TEntry> void AppendRoom(std::vector<TEntry>& List, TEntryRoom<TEntry>& Room);

// The heap of the window and of explicar: large blocks kept for reuse within a command and the
// heap's first stretch under huge pages (glibc only; nothing elsewhere, or with plain memory).
void KeepLargeBuffers() noexcept;
// Gives the heap's free memory back to the system (glibc only); cheap when there is none.
void GiveBackFreeMemory() noexcept;

template <class TEntry>
void TEntryRoom<TEntry>::Reserve(std::uint64_t Capacity, std::size_t Align) noexcept {
    if (PlainMemory() || Mapped || !Plain.empty() || Capacity == 0 || Align >= sizeof(TEntry) ||
        Capacity > (SIZE_MAX - 4 * detail::SpanBytes) / sizeof(TEntry))
        return;
    const std::size_t Wanted = Align + static_cast<std::size_t>(Capacity) * sizeof(TEntry);
    const std::size_t Rounded = (Wanted + detail::SpanBytes - 1) & ~(detail::SpanBytes - 1);
    if (void* const Base = detail::MapRoom(Rounded)) {
        Mapped = Base;
        Bytes = Rounded;
        Start = Align;
    }
}

template <class TEntry> void TEntryRoom<TEntry>::Append(const TEntry* Entries, std::size_t Size) {
    if (Size == 0) return; // Entries may then be null, which memcpy may not be given
    if (Mapped && Capacity() - Count < Size) { // a file that grew as it was read
        std::vector<TEntry> Moved(MappedEntries(), MappedEntries() + Count);
        Release();
        Plain = std::move(Moved);
    }
    if (!Mapped) {
        Plain.insert(Plain.end(), Entries, Entries + Size);
        return;
    }
    TEntry* const To = MappedEntries() + Count;
    PopulatePages(To, To + Size);
    std::memcpy(static_cast<void*>(To), Entries, Size * sizeof(TEntry));
    Count += Size;
}

template <class TEntry> void TEntryRoom<TEntry>::Release() noexcept {
    if (Mapped) detail::UnmapRoom(Mapped, Bytes);
    Mapped = nullptr;
    Bytes = Start = Count = 0;
    Plain = std::vector<TEntry>();
}

template <class TEntry> void AppendRoom(std::vector<TEntry>& List, TEntryRoom<TEntry>& Room) {
    const std::size_t Size = Room.size();
    if (Size == 0) return Room.Release();
    if (Room.Mapped) {
        // Room for the pages, the copies that place them and the free slot (a list whose room
        // was not reserved, as a pipe's, takes it now: address space, its pages untouched).
        const std::size_t Slack = detail::SpanBytes / sizeof(TEntry);
        if (List.capacity() - List.size() < Size + 1 + Slack)
            List.reserve(List.size() + Size + 1 + Slack);
        const std::uintptr_t Page = detail::PageSize();
        const auto Data = reinterpret_cast<std::uintptr_t>(List.data());
        const auto Base = reinterpret_cast<std::uintptr_t>(Room.Mapped);
        const std::uintptr_t End = Data + List.size() * sizeof(TEntry);
        // Copies of the last entry that bring the list's end to the entries' place within a span
        // of Within bytes (an empty list takes a span of them more, so that the page joined is
        // the list's own).
        const auto PadFor = [&](std::uintptr_t Within) {
            std::size_t Pad = ((Base + Room.Start - End) & (Within - 1)) / sizeof(TEntry);
            if (End + Pad * sizeof(TEntry) - Room.Start < Data) Pad += Within / sizeof(TEntry);
            return Pad;
        };
        // Within a span, where the pages keep their page table, when the copies are no more
        // than an eighth of the entries moved; else within a page.
        std::size_t Pad = PadFor(detail::SpanBytes);
        if (Pad > Size / 8) Pad = PadFor(Page);
        const std::uintptr_t To = End + Pad * sizeof(TEntry) - Room.Start;
        const std::uintptr_t Limit = Data + List.capacity() * sizeof(TEntry);
        const std::size_t Needed = (Room.Start + Size * sizeof(TEntry) + Page - 1) & ~(Page - 1);
        const std::size_t Spans = (Needed + detail::SpanBytes - 1) & ~(detail::SpanBytes - 1);
        const std::size_t Moved = To + Spans <= Limit ? Spans : Needed;
        if (Data % sizeof(TEntry) == Room.Start &&
            List.capacity() - List.size() >= Pad + Size + 1 && To + Moved <= Limit && To >= Data) {
            List.insert(List.end(), Pad, List.empty() ? Room.MappedEntries()[0] : List.back());
            // The list's bytes on the page the entries join go before them.
            std::memcpy(Room.Mapped, reinterpret_cast<const void*>(To), Room.Start);
            if (detail::MovePages(Room.Mapped, Moved, reinterpret_cast<void*>(To))) {
                if (Moved < Room.Bytes)
                    detail::UnmapRoom(static_cast<char*>(Room.Mapped) + Moved, Room.Bytes - Moved);
                Room.Mapped = nullptr;
                Room.Release();
                // The entries are in place: the list takes them with a copy onto themselves.
                const TEntry* const In = List.data() + List.size();
                List.insert(List.end(), In, In + Size);
                return;
            }
        }
    }
    if (List.capacity() - List.size() < Size + 1) List.reserve(List.size() + Size + 1);
    // Copied a slice at a time, each slice's pages of the room given back once copied, so that
    // the peak holds the entries once and a slice.
    constexpr std::size_t Slice = (std::size_t{1} << 22) / sizeof(TEntry);
    for (std::size_t Done = 0; Done < Size; Done += Slice) {
        const TEntry* const From = Room.data() + Done;
        const std::size_t Count = std::min(Slice, Size - Done);
        PopulatePages(List.data() + List.size(), List.data() + List.size() + Count);
        List.insert(List.end(), From, From + Count);
        if (Room.Mapped) detail::DropPages(From, From + Count);
    }
    Room.Release();
}

} // namespace zantel::runtime

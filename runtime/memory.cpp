// SPDX-License-Identifier: MIT
#include "memory.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Whether malloc is glibc's own (a sanitizer brings its own, which the heap settings do not
// reach).
#if defined(__SANITIZE_ADDRESS__)
#define ZANTEL_GLIBC_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define ZANTEL_GLIBC_MALLOC 0
#endif
#endif
#if !defined(ZANTEL_GLIBC_MALLOC) && defined(__GLIBC__)
#define ZANTEL_GLIBC_MALLOC 1
#endif
#ifndef ZANTEL_GLIBC_MALLOC
#define ZANTEL_GLIBC_MALLOC 0
#endif

namespace zantel::runtime {

namespace {

[[maybe_unused]] std::uintptr_t RoundUp(const void* P, std::uintptr_t Power) noexcept {
    return (reinterpret_cast<std::uintptr_t>(P) + Power - 1) & ~(Power - 1);
}

} // namespace

bool PlainMemory() noexcept {
    static const bool Plain = [] {
        const char* const Asked = std::getenv("ZANTEL_PLAIN_MEMORY");
        return Asked && Asked[0] == '1' && Asked[1] == '\0';
    }();
    return Plain;
}

std::size_t detail::PageSize() noexcept {
#if defined(__linux__)
    static const auto Page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return Page;
#else
    return 4096;
#endif
}

void PopulatePages(const void* Begin, const void* End) noexcept {
#ifdef MADV_POPULATE_WRITE
    // A page fault each costs more than one call for all: zantel-cli optimizar on 1M mixed lines,
    // 51.7 ms without against 47.0 with (IPv6 64.5 against 63.6).
    if (PlainMemory()) return;
    const std::uintptr_t Page = detail::PageSize();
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
    // A new page costs far more than its share of a huge one where the host shadows the guest's
    // page tables: zantel-cli on 1M mixed lines, without against with, optimizar 85.0 against
    // 79.8 ms, IPv6 99.3 against 87.9, explicar 218 against 143; peak memory about 1 MiB more.
    if (PlainMemory()) return;
    const std::uintptr_t From = RoundUp(Begin, detail::SpanBytes);
    const std::uintptr_t To = reinterpret_cast<std::uintptr_t>(End) & ~(detail::SpanBytes - 1);
    if (From < To) ::madvise(reinterpret_cast<void*>(From), To - From, MADV_HUGEPAGE);
#else
    (void)Begin;
    (void)End;
#endif
}

void* detail::MapRoom(std::size_t Bytes) noexcept {
#if defined(__linux__)
    // Whole spans from the start of one, so that the pages can move with their page tables.
    const std::size_t Reserved = Bytes + SpanBytes;
    void* const Raw = ::mmap(nullptr, Reserved, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (Raw == MAP_FAILED) return nullptr;
    const auto From = reinterpret_cast<std::uintptr_t>(Raw);
    const std::uintptr_t Base = RoundUp(Raw, SpanBytes);
    if (Base > From) ::munmap(Raw, Base - From);
    if (From + Reserved > Base + Bytes)
        ::munmap(reinterpret_cast<void*>(Base + Bytes), From + Reserved - Base - Bytes);
    AdviseHugePages(reinterpret_cast<void*>(Base), reinterpret_cast<void*>(Base + Bytes));
    return reinterpret_cast<void*>(Base);
#else
    (void)Bytes;
    return nullptr;
#endif
}

void detail::UnmapRoom(void* Base, std::size_t Bytes) noexcept {
#if defined(__linux__)
    ::munmap(Base, Bytes);
#else
    (void)Base;
    (void)Bytes;
#endif
}

void detail::DropPages(const void* Begin, const void* End) noexcept {
#ifdef MADV_DONTNEED
    const std::uintptr_t Page = PageSize();
    const std::uintptr_t From = RoundUp(Begin, Page);
    const std::uintptr_t To = reinterpret_cast<std::uintptr_t>(End) & ~(Page - 1);
    if (From < To) ::madvise(reinterpret_cast<void*>(From), To - From, MADV_DONTNEED);
#else
    (void)Begin;
    (void)End;
#endif
}

bool detail::MovePages(void* Base, std::size_t Bytes, void* To) noexcept {
#ifdef MREMAP_FIXED
    // Pages moved to the same place within a page table's span keep their page table; on a host
    // that shadows page tables, pages moved one by one would cost their first touch again.
    return ::mremap(Base, Bytes, Bytes, MREMAP_MAYMOVE | MREMAP_FIXED, To) != MAP_FAILED;
#else
    (void)Base;
    (void)Bytes;
    (void)To;
    return false;
#endif
}

// A long list's texts in the window (the input, its lines, the result, the documents of both
// boxes) are buffers of tens of megabytes made anew at every command. By default each is a fresh
// mapping given back when freed, so every command pays again for the first touch of every page.
// So within a command that memory is kept by the heap and reused, and the heap's first stretch is
// backed by huge pages. Only the pages a text reaches are ever touched: the stretch costs address
// space, not memory. Measured by bench/window_bench on a 1M-line list, memory given back when
// idle either way: a click on Optimizar 0.22 s against 0.24 s without them; with memory kept,
// 0.19 s against 0.28 s.
void KeepLargeBuffers() noexcept {
#if ZANTEL_GLIBC_MALLOC && defined(MADV_HUGEPAGE)
    if (PlainMemory()) return;
    constexpr std::size_t Stretch = std::size_t{1} << 29;
    mallopt(M_MMAP_MAX, 0); // large blocks from the heap, not mappings of their own
    // Up to this much freed memory is kept for reuse; more than the stretch, so that it stays.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // A command's worker thread takes its memory from this heap too, not from one of its own, so
    // that its buffers are kept, reused and given back with the rest: after Optimizar on a
    // 1M-line list the window idles at 148 MiB against 155, the click as fast.
    mallopt(M_ARENA_MAX, 1);
    void* (*volatile Allocate)(std::size_t) = std::malloc; // not optimised away
    void* const Block = Allocate(Stretch);
    if (!Block) return;
    AdviseHugePages(Block, static_cast<char*>(Block) + Stretch);
    std::free(Block);
#endif
}

// Once a command is done, the heap still holds the buffers it freed: after Optimizar on a
// 1M-line list the process stayed at 256 to 262 MiB; given back, 146 to 155 MiB. It costs the
// next click the first touch of its pages again, and an idle moment with nothing left to give
// back well under a millisecond.
void GiveBackFreeMemory() noexcept {
#if ZANTEL_GLIBC_MALLOC
    ::malloc_trim(0);
#endif
}

} // namespace zantel::runtime

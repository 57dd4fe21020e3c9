// SPDX-License-Identifier: MIT
#include "start_up.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

// Whether malloc is glibc's own (a sanitizer brings its own, which these settings do not reach).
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

namespace zantel {

namespace {

const char* ProgramName = "zantel";

void ReportStartFailure(const TStartFailure& Failure) {
    switch (Failure.Kind) {
    case TStartFailure::NoDisplay:
        std::fprintf(stderr,
                     "%s: sem ecrã onde abrir a janela (DISPLAY e WAYLAND_DISPLAY não estão "
                     "definidas)\n",
                     ProgramName);
        break;
    case TStartFailure::DisplayUnusable:
        std::fprintf(stderr, "%s: não é possível abrir a janela: sem ecrã utilizável%s%s\n",
                     ProgramName,
                     Failure.Display.empty() ? "" : " em DISPLAY=", Failure.Display.c_str());
        break;
    case TStartFailure::SystemRefused:
        std::fprintf(stderr, "%s: o sistema recusou criar a janela (erro %lu)\n", ProgramName,
                     Failure.Code);
        break;
    }
}

// A failed handler's box: out of memory said as such, any other failure by its own text.
void ShowException(std::exception_ptr Exception) {
    std::string Text = "Erro inesperado";
    try {
        std::rethrow_exception(Exception);
    } catch (const std::bad_alloc&) {
        Text = "Memória insuficiente";
    } catch (const std::exception& Error) {
        if (*Error.what()) Text = Error.what();
    } catch (...) {
    }
    MessageBoxA(Application ? Application->MainForm() : nullptr, Text.c_str(), "zantel",
                MB_ICONERROR);
}

} // namespace

// A long list's texts (the input, its lines, the result, the documents of both boxes) are
// buffers of tens of megabytes made anew at every command. By default each is a fresh mapping
// given back when freed, so every command pays again for the first touch of every page. So
// within a command that memory is kept by the heap and reused, and the heap's first stretch
// is backed by huge pages (2 MiB per page fault). Only the pages a text reaches are ever
// touched: the stretch costs address space, not memory. Measured by bench/window_bench on a
// 1M-line list, memory given back when idle either way: a click on Optimizar 0.22 s against
// 0.24 s without them (the output box filled in 0.071 s against 0.093 s); with memory kept,
// 0.19 s against 0.28 s.
void KeepLargeBuffers() {
#if ZANTEL_GLIBC_MALLOC && defined(MADV_HUGEPAGE)
    constexpr std::size_t Stretch = std::size_t{1} << 29;
    constexpr std::uintptr_t HugePage = std::uintptr_t{1} << 21;
    mallopt(M_MMAP_MAX, 0); // large blocks from the heap, not mappings of their own
    // Up to this much freed memory is kept for reuse; more than the stretch, so that it stays.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // A command's worker thread takes its memory from this heap too, not from one of its own,
    // so that its buffers are kept, reused and given back with the rest: after Optimizar on a
    // 1M-line list the window idles at 148 MiB against 155, the click as fast.
    mallopt(M_ARENA_MAX, 1);
    void* (*volatile Allocate)(std::size_t) = std::malloc; // not optimised away
    void* const Block = Allocate(Stretch);
    if (!Block) return;
    const auto Begin = (reinterpret_cast<std::uintptr_t>(Block) + HugePage - 1) & ~(HugePage - 1);
    const auto End = (reinterpret_cast<std::uintptr_t>(Block) + Stretch) & ~(HugePage - 1);
    if (Begin < End) ::madvise(reinterpret_cast<void*>(Begin), End - Begin, MADV_HUGEPAGE);
    std::free(Block);
#endif
}

// Once a command is done, the heap still holds the buffers it freed: after Optimizar on a
// 1M-line list the process stayed at 256 to 262 MiB; given back, 146 to 155 MiB (start-up
// 43 MiB plus 44 MiB of text in the two boxes). It costs the next click the first touch of
// its pages again (0.19 s to 0.22 s at best), and an idle moment with nothing left to give
// back well under a millisecond.
void GiveBackFreeMemory() {
#if ZANTEL_GLIBC_MALLOC
    ::malloc_trim(0);
#endif
}

void PrepareApplication(TApplication& App) {
    App.OnStartFailure = ReportStartFailure;
    App.OnException = ShowException;
    KeepLargeBuffers();
    App.OnIdle = GiveBackFreeMemory;
}

} // namespace zantel

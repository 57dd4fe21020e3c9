// SPDX-License-Identifier: MIT
// Output written in parts by two threads: while this thread formats a part straight into the
// output, a second one formats the next into a buffer of its own, copied out in its turn.
#pragma once

#include "cli_output.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>

namespace zantel::cli {

// A part of the output formatted apart from it, with TOutputBuffer's calls for writing, in a
// buffer that either grows to hold the part or, when it may not grow, throws TPartTextFull
// from Reserve or Append once the part would not fit.
class TPartText {
public:
    char* Reserve(std::size_t Size) {
        const std::size_t At = Used.load(std::memory_order_relaxed);
        if (Capacity - At < Size) Grow(Size);
        return Text.get() + At;
    }
    void Commit(char* End) noexcept {
        Used.store(static_cast<std::size_t>(End - Text.get()), std::memory_order_relaxed);
    }
    void Append(std::string_view Piece);
    std::string_view View() const noexcept { return {Text.get(), Size()}; }
    void Clear() noexcept { Used.store(0, std::memory_order_relaxed); }
    // The characters written so far; another thread may read it to see the text grow.
    std::size_t Size() const noexcept { return Used.load(std::memory_order_relaxed); }

    // Takes room for Size characters at once (its pages taken by the system only as they are
    // written); past them, the text grows only when Grows.
    void Allocate(std::size_t Size, bool Grows);

private:
    void Grow(std::size_t Size);

    std::unique_ptr<char[]> Text;
    std::size_t Capacity = 0;
    std::atomic<std::size_t> Used{0};
    bool Grows = true;
};

// Thrown by a TPartText that may not grow when a part does not fit in it.
struct TPartTextFull {};

// The parts WriteParts writes, each formatted whole by one call.
class TPartWriter {
public:
    // Writes part Part to Out, on the thread that called WriteParts.
    virtual void WriteHere(std::size_t Part, TOutputBuffer& Out) = 0;
    // Writes part Part to Text, on the second thread; Slot (0 or 1) is the buffer's number, for
    // what is counted along with the text.
    virtual void WriteApart(std::size_t Part, TPartText& Text, unsigned Slot) = 0;
    // Called on the thread that called WriteParts once the text of Slot has gone to the output.
    virtual void Taken(unsigned Slot) { (void)Slot; }

protected:
    ~TPartWriter() = default;
};

// How the second thread's two buffers are taken: Bytes each, taken before the thread starts
// (from memory freed just before, rather than from a pool of the thread's own as they grow),
// and growing past Bytes only when Grows (else a part that does not fit is written here).
struct TPartBuffers {
    std::size_t Bytes;
    bool Grows;
};

// Writes parts 0 to Parts - 1 to Out, in order. With two parts or more and a second core, they
// alternate between this thread, which writes the even ones straight to Out, and a second one,
// which writes the odd ones, each into one of its two buffers, handed to Out here in turn. The
// output never waits long for the second thread, which may be held up by other work on the
// machine: an odd part it has not begun is written here, and so is one whose text has stopped
// growing there (its copy is then dropped), or one its buffer cannot hold.
// Without a second core or a thread to be had, every part is written here.
void WriteParts(std::size_t Parts, TPartWriter& Writer, TPartBuffers Buffers, TOutputBuffer& Out);

} // namespace zantel::cli

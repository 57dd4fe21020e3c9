// SPDX-License-Identifier: MIT
#include "cli_parts.h"

#include "cli_input.h"
#include "task_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zantel::cli {

void TPartText::Append(std::string_view Piece) {
    char* const At = Reserve(Piece.size());
    std::memcpy(At, Piece.data(), Piece.size());
    Commit(At + Piece.size());
}

void TPartText::Allocate(std::size_t Size, bool AGrows) {
    if (Size > Capacity) {
        Text.reset(new char[Size]);
        Capacity = Size;
        Clear();
    }
    Grows = AGrows;
}

void TPartText::Grow(std::size_t Size) {
    if (!Grows) throw TPartTextFull{};
    const std::size_t Kept = this->Size();
    const std::size_t Larger = std::max(Capacity * 2, Kept + Size);
    std::unique_ptr<char[]> Moved(new char[Larger]);
    if (Kept > 0) std::memcpy(Moved.get(), Text.get(), Kept);
    Text = std::move(Moved);
    Capacity = Larger;
}

namespace {

using TClock = std::chrono::steady_clock;

enum class TState : unsigned char { Free, Second, Done, Here };

struct TBuffer {
    TPartText Text;
    bool Busy = false;
};

// What the two threads share, under Mutex; Changes counts the changes, for a wait that spins.
struct TShared {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::atomic<unsigned> Changes{0};
    std::vector<TState> States;        // each part's
    std::vector<unsigned char> Holder; // the buffer of a part at the second thread or Done
    TBuffer Buffers[2];
    std::size_t HereAt = 0; // the part the first thread is at
    bool Stop = false;

    // After a change, with Mutex held.
    void Notify() {
        Changes.fetch_add(1, std::memory_order_release);
        Changed.notify_all();
    }
};

// Waits, with Lock held, until Ready() or until Until, whichever comes first, by spinning
// rather than sleeping: a thread that sleeps while the other writes may be woken late, left
// waiting for the busy core (on the 1M mixed lines' ranges, the second thread slept 3.5 ms
// with a buffer free and formatted 4 of the 31 odd parts; spinning, it formats each odd part
// it reaches in time). Returns Ready().
template <class TReady>
bool Spin(TShared& Shared, std::unique_lock<std::mutex>& Lock, TClock::time_point Until,
          TReady&& Ready) {
    while (!Ready()) {
        const unsigned Seen = Shared.Changes.load(std::memory_order_relaxed);
        Lock.unlock();
        bool Late = false;
        while (Shared.Changes.load(std::memory_order_acquire) == Seen && !Late) {
            std::this_thread::yield();
            Late = TClock::now() >= Until;
        }
        Lock.lock();
        if (Late) return Ready();
    }
    return true;
}

void WriteAllHere(std::size_t Parts, TPartWriter& Writer, TOutputBuffer& Out) {
    for (std::size_t Part = 0; Part < Parts; ++Part)
        Writer.WriteHere(Part, Out);
}

// How long a part's text may stop growing before the thread writing it is taken as held up:
// far longer than a record takes, far shorter than the time slice of another process.
constexpr std::chrono::microseconds Patience{50};

// The time a part took, at least 100 us.
TClock::duration PartTime(TClock::time_point Start) {
    return std::max<TClock::duration>(TClock::now() - Start, std::chrono::microseconds(100));
}

} // namespace

void WriteParts(std::size_t Parts, TPartWriter& Writer, TPartBuffers Buffers, TOutputBuffer& Out) {
    if (Parts < 2 || runtime::ThreadCount() < 2) return WriteAllHere(Parts, Writer, Out);
    TShared Shared;
    Shared.States.assign(Parts, TState::Free);
    Shared.Holder.assign(Parts, 0);
    for (TBuffer& Buffer : Shared.Buffers)
        Buffer.Text.Allocate(Buffers.Bytes, Buffers.Grows);

    const auto Second = [&] {
        std::unique_lock Lock(Shared.Mutex);
        try {
            TClock::duration Took = std::chrono::microseconds(100); // by its last part
            for (std::size_t Part = 1;; Part += 2) {
                // A buffer is given back once the first thread has written a part of its own
                // and copied out the one the buffer holds: a wait of about a part's time, spun
                // for twice that before sleeping.
                // With no part left it ends at once, rather than sleep until it is stopped
                // and keep the first thread waiting for it to wake.
                const auto Ready = [&] {
                    // The first odd part past the output that is still free.
                    Part = std::max(Part, Shared.HereAt + 1) | 1;
                    while (Part < Parts && Shared.States[Part] != TState::Free)
                        Part += 2;
                    return Shared.Stop || Part >= Parts || !Shared.Buffers[0].Busy ||
                           !Shared.Buffers[1].Busy;
                };
                if (!Spin(Shared, Lock, TClock::now() + 2 * Took, Ready))
                    Shared.Changed.wait(Lock, Ready);
                if (Shared.Stop || Part >= Parts) return;
                const unsigned char Which = Shared.Buffers[0].Busy ? 1 : 0;
                TBuffer& Buffer = Shared.Buffers[Which];
                Buffer.Busy = true;
                Shared.States[Part] = TState::Second;
                Shared.Holder[Part] = Which;
                Lock.unlock();
                Buffer.Text.Clear();
                bool Whole = true;
                const TClock::time_point Start = TClock::now();
                try {
                    Writer.WriteApart(Part, Buffer.Text, Which);
                } catch (const TPartTextFull&) {
                    Whole = false;
                }
                Took = PartTime(Start);
                Lock.lock();
                if (Whole && Shared.States[Part] == TState::Second) {
                    Shared.States[Part] = TState::Done;
                } else {
                    // Written here meanwhile, or to be: too long for the buffer.
                    if (Shared.States[Part] == TState::Second) Shared.States[Part] = TState::Here;
                    Buffer.Busy = false;
                }
                Shared.Notify();
            }
        } catch (...) {
            // Out of memory: this thread stops, and what it was at is written here.
        }
    };
    std::thread Thread;
    try {
        Thread = std::thread(Second);
    } catch (const std::system_error&) {
        return WriteAllHere(Parts, Writer, Out);
    }
    // Whatever way this ends, the second thread is stopped and waited for.
    struct TJoin {
        TShared& Shared;
        std::thread& Thread;
        ~TJoin() {
            {
                const std::lock_guard Lock(Shared.Mutex);
                Shared.Stop = true;
                Shared.Notify();
            }
            Thread.join();
        }
    } Join{Shared, Thread};
    for (std::size_t Part = 0; Part < Parts; ++Part) {
        std::unique_lock Lock(Shared.Mutex);
        Shared.HereAt = Part;
        // A part the second thread is at is waited for as long as its text grows: one that
        // stops growing for Patience is held up (the second core taken by other work) and
        // is written here. Waiting up to the time a part took here instead lost as much as
        // it gained when other processes shared the cores (the ranges of 10M mixed lines:
        // 28.6 ms where one thread took 26.2).
        if (Shared.States[Part] == TState::Second) {
            const TPartText& Text = Shared.Buffers[Shared.Holder[Part]].Text;
            const auto NotThere = [&] { return Shared.States[Part] != TState::Second; };
            for (std::size_t Seen = Text.Size();
                 !Spin(Shared, Lock, TClock::now() + Patience, NotThere) && Text.Size() != Seen;)
                Seen = Text.Size();
        }
        if (Shared.States[Part] == TState::Done) {
            const unsigned char Which = Shared.Holder[Part];
            TBuffer& Buffer = Shared.Buffers[Which];
            Lock.unlock();
            Out.Append(Buffer.Text.View());
            Writer.Taken(Which);
            Lock.lock();
            Buffer.Busy = false;
            Shared.Notify();
            continue;
        }
        Shared.States[Part] = TState::Here;
        Lock.unlock();
        Writer.WriteHere(Part, Out);
    }
}

} // namespace zantel::cli

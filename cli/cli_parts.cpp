#include "cli_parts.h"

#include "cli_input.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace zantel::cli {

void TPartText::Append(std::string_view Piece) {
    std::memcpy(Reserve(Piece.size()), Piece.data(), Piece.size());
    Used += Piece.size();
}

void TPartText::Allocate(std::size_t Size, bool AGrows) {
    Text.resize(std::max(Text.size(), Size));
    Grows = AGrows;
}

void TPartText::Grow(std::size_t Size) {
    if (!Grows) throw TPartTextFull{};
    Text.resize(std::max(Text.size() * 2, Used + Size));
}

namespace {

void WriteAllHere(std::size_t Parts, TPartWriter& Writer, TOutputBuffer& Out) {
    for (std::size_t Part = 0; Part < Parts; ++Part)
        Writer.WriteHere(Part, Out);
}

} // namespace

void WriteParts(std::size_t Parts, TPartWriter& Writer, TPartBuffers Buffers, TOutputBuffer& Out) {
    if (Parts < 2 || !HasTwoCores()) return WriteAllHere(Parts, Writer, Out);
    using TClock = std::chrono::steady_clock;
    enum class TState : unsigned char { Free, Second, Done, Here };
    struct TBuffer {
        TPartText Text;
        bool Busy = false;
    };
    struct TShared {
        std::mutex Mutex;
        std::condition_variable Changed;
        std::vector<TState> States;        // each part's
        std::vector<unsigned char> Holder; // the buffer that holds a part Done
        TBuffer Buffers[2];
        std::size_t HereAt = 0; // the part this thread is at
        bool Stop = false;
    } Shared;
    Shared.States.assign(Parts, TState::Free);
    Shared.Holder.assign(Parts, 0);
    for (TBuffer& Buffer : Shared.Buffers)
        Buffer.Text.Allocate(Buffers.Bytes, Buffers.Grows);

    const auto Second = [&] {
        std::unique_lock Lock(Shared.Mutex);
        try {
            for (std::size_t Part = 1;; Part += 2) {
                Shared.Changed.wait(Lock, [&] {
                    return Shared.Stop || !Shared.Buffers[0].Busy || !Shared.Buffers[1].Busy;
                });
                // The first odd part past the output that is still free.
                Part = std::max(Part, Shared.HereAt + 1) | 1;
                while (Part < Parts && Shared.States[Part] != TState::Free)
                    Part += 2;
                if (Shared.Stop || Part >= Parts) return;
                const unsigned char Which = Shared.Buffers[0].Busy ? 1 : 0;
                TBuffer& Buffer = Shared.Buffers[Which];
                Buffer.Busy = true;
                Shared.States[Part] = TState::Second;
                Lock.unlock();
                Buffer.Text.Clear();
                bool Whole = true;
                try {
                    Writer.WriteApart(Part, Buffer.Text, Which);
                } catch (const TPartTextFull&) {
                    Whole = false;
                }
                Lock.lock();
                if (Whole && Shared.States[Part] == TState::Second) {
                    Shared.States[Part] = TState::Done;
                    Shared.Holder[Part] = Which;
                } else {
                    // Written here meanwhile, or to be: too long for the buffer.
                    if (Shared.States[Part] == TState::Second) Shared.States[Part] = TState::Here;
                    Buffer.Busy = false;
                }
                Shared.Changed.notify_all();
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
            }
            Shared.Changed.notify_all();
            Thread.join();
        }
    } Join{Shared, Thread};
    TClock::duration PartTime = std::chrono::microseconds(100);
    for (std::size_t Part = 0; Part < Parts; ++Part) {
        std::unique_lock Lock(Shared.Mutex);
        Shared.HereAt = Part;
        if (Shared.States[Part] == TState::Second)
            Shared.Changed.wait_for(Lock, PartTime,
                                    [&] { return Shared.States[Part] != TState::Second; });
        if (Shared.States[Part] == TState::Done) {
            const unsigned char Which = Shared.Holder[Part];
            TBuffer& Buffer = Shared.Buffers[Which];
            Lock.unlock();
            Out.Append(Buffer.Text.View());
            Writer.Taken(Which);
            Lock.lock();
            Buffer.Busy = false;
            Shared.Changed.notify_all();
            continue;
        }
        Shared.States[Part] = TState::Here;
        Lock.unlock();
        const TClock::time_point Start = TClock::now();
        Writer.WriteHere(Part, Out);
        PartTime =
            std::max<TClock::duration>(TClock::now() - Start, std::chrono::microseconds(100));
    }
}

} // namespace zantel::cli

// SPDX-License-Identifier: MIT
#include "worker_thread.h"

#include <utility>

namespace zantel {

// Runs posted tasks one at a time on a second thread, with one mutex guarding the task, the flags
// and the failure. Post sets Running and wakes Run, which takes the task, executes it unlocked and
// then clears Running. Busy or Wait afterwards rethrows a stored exception in the caller.
TWorkerThread::TWorkerThread() : Thread([this] { Run(); }) {}

TWorkerThread::~TWorkerThread() {
    {
        const std::lock_guard Lock(Mutex);
        Stopped = true;
    }
    Changed.notify_all();
    Thread.join();
}

void TWorkerThread::Post(std::function<void()> Posted) {
    {
        const std::lock_guard Lock(Mutex);
        Task = std::move(Posted);
        Running = true;
    }
    Changed.notify_all();
}

bool TWorkerThread::Busy() {
    const std::lock_guard Lock(Mutex);
    if (!Running) ThrowFailure();
    return Running;
}

void TWorkerThread::Wait() {
    std::unique_lock Lock(Mutex);
    if (Running) {
        Waiting = true;
        Changed.wait(Lock, [this] { return !Running; });
        Waiting = false;
    }
    ThrowFailure();
}

void TWorkerThread::ThrowFailure() {
    if (Failure) std::rethrow_exception(std::exchange(Failure, nullptr));
}

void TWorkerThread::Run() noexcept {
    std::unique_lock Lock(Mutex);
    for (;;) {
        Changed.wait(Lock, [this] { return Running || Stopped; });
        // Running is tested before Stopped, so a task posted just before destruction still runs.
        if (!Running) return;
        std::function<void()> Posted = std::move(Task);
        Lock.unlock();
        std::exception_ptr Failed;
        try {
            Posted();
        } catch (...) {
            Failed = std::current_exception();
        }
        Posted = nullptr; // what the task holds goes before the caller learns it is done
        Lock.lock();
        // Assigned even when null, so an earlier task's uncollected failure is replaced.
        Failure = Failed;
        Running = false;
        // Waking a thread costs about as much as reading a few hundred lines: only one that
        // waits is woken.
        if (Waiting) Changed.notify_all();
    }
}

void RunBothOn(TWorkerThread* Worker, const std::function<void()>& First,
               const std::function<void()>& Second) {
    if (!Worker) {
        First();
        Second();
        return;
    }
    Worker->Post(Second);
    try {
        First();
    } catch (...) {
        // Second may use objects in the caller's frames, so it must finish before First's
        // exception unwinds them. If both throw, First's exception is the one passed on.
        try {
            Worker->Wait();
        } catch (...) {
        }
        throw;
    }
    Worker->Wait();
}

} // namespace zantel

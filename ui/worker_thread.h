// SPDX-License-Identifier: MIT
// A second thread for a command's long work: it runs the tasks it is given one at a time, while
// the window's thread goes on with its own.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace zantel {

class TWorkerThread {
public:
    // Starts the thread: throws std::system_error when none is to be had.
    TWorkerThread();
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;
    // Lets the task at hand finish, then ends the thread; what that task threw is dropped.
    ~TWorkerThread();

    // Hands Task to the thread, which must be idle (Busy false): it runs there from now on.
    void Post(std::function<void()> Task);
    // True while a task posted runs. Once it is done, what it threw is thrown here, once.
    bool Busy();
    // Returns once no task runs; what the last one threw is thrown here, once.
    void Wait();

private:
    void Run() noexcept;
    void ThrowFailure(); // with Mutex held

    std::mutex Mutex;
    std::condition_variable Changed;
    std::function<void()> Task; // the task posted and not yet done
    bool Running = false;       // a task is posted and not yet done
    bool Waiting = false;       // the caller waits in Wait
    bool Stopped = false;
    std::exception_ptr Failure;
    std::thread Thread; // last: it starts once all above are made
};

// Runs First here and Second on Worker when there is one (else, after First, here too), and
// returns once both have run; what either throws is thrown on, once both are done. The engine's
// TRunBoth, with the command's worker thread.
void RunBothOn(TWorkerThread* Worker, const std::function<void()>& First,
               const std::function<void()>& Second);

} // namespace zantel

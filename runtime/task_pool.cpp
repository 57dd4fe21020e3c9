// SPDX-License-Identifier: MIT
#include "task_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>
#ifdef __linux__
#include <sched.h>
#endif

namespace zantel::runtime {

namespace {

std::atomic<unsigned> Chosen{0};

// A task handed to the pool: run once, by a worker or by the thread that waits for it.
struct TTask {
    std::function<void()> Run;
    std::atomic<bool> Claimed{false};
    std::exception_ptr Failure;
    std::mutex Mutex;
    std::condition_variable Finished;
    bool Done = false;

    // Runs the task unless another thread has claimed it; true when it ran here.
    bool RunIfUnclaimed() {
        if (Claimed.exchange(true)) return false;
        try {
            Run();
        } catch (...) {
            Failure = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> Lock(Mutex);
            Done = true;
        }
        Finished.notify_all();
        return true;
    }

    // Waits for the task, running it here if no worker has taken it yet, so that a wait never
    // depends on a free worker (a task may wait for another it made).
    void Wait() {
        if (RunIfUnclaimed()) return;
        std::unique_lock<std::mutex> Lock(Mutex);
        Finished.wait(Lock, [this] { return Done; });
    }
};

// The workers, made once at the first task, ThreadCount() - 1 of them; they live until the
// process ends.
class TPool {
public:
    static TPool& Instance() {
        static TPool* const Pool = new TPool(); // never destroyed: workers may outlive main
        return *Pool;
    }

    // Queues Task for a worker; false when there is no worker to run it.
    bool Submit(const std::shared_ptr<TTask>& Task) {
        std::unique_lock<std::mutex> Lock(Mutex);
        if (!Started) Start();
        if (Workers == 0) return false;
        Queue.push_back(Task);
        Lock.unlock();
        Wake.notify_one();
        return true;
    }

private:
    void Start() {
        Started = true;
        // As many as the run may ever work with: the CPUs it may use, or the count it chose.
        const unsigned Wanted = (Chosen ? static_cast<unsigned>(Chosen) : UsableCpus()) - 1;
        for (unsigned I = 0; I < Wanted; ++I) {
            try {
                std::thread([this] { Work(); }).detach();
                ++Workers;
            } catch (const std::system_error&) {
                break; // fewer threads to be had: the waiting threads run the rest
            }
        }
    }

    void Work() {
        for (;;) {
            std::shared_ptr<TTask> Task;
            {
                std::unique_lock<std::mutex> Lock(Mutex);
                Wake.wait(Lock, [this] { return !Queue.empty(); });
                Task = std::move(Queue.front());
                Queue.pop_front();
            }
            Task->RunIfUnclaimed();
        }
    }

    std::mutex Mutex;
    std::condition_variable Wake;
    std::deque<std::shared_ptr<TTask>> Queue;
    unsigned Workers = 0;
    bool Started = false;
};

#ifdef __linux__
// The first bytes of a small file as text, empty when it cannot be read. Plain reads: a stream
// would bring the C++ locale up, a quarter of a megabyte of the smallest run's memory.
std::string SmallFile(const char* Path) {
    std::string Text;
    const int Fd = ::open(Path, O_RDONLY | O_CLOEXEC);
    if (Fd < 0) return Text;
    char Buffer[128];
    const ssize_t Count = ::read(Fd, Buffer, sizeof Buffer);
    ::close(Fd);
    if (Count > 0) Text.assign(Buffer, static_cast<std::size_t>(Count));
    return Text;
}

// The leading decimal number of Text, or -1 when it starts with none.
long long Number(std::string_view Text) {
    long long Value = -1;
    for (const char C : Text) {
        if (C < '0' || C > '9') break;
        Value = (Value < 0 ? 0 : Value * 10) + (C - '0');
        if (Value > (1LL << 50)) return -1;
    }
    return Value;
}

// The CPU quota of the process's cgroup, in whole CPUs rounded up, or 0 for none.
unsigned CgroupCpus() {
    const auto Quota = [](long long Limit, long long Period) -> unsigned {
        if (Limit <= 0 || Period <= 0) return 0;
        return static_cast<unsigned>((Limit + Period - 1) / Period);
    };
    // cgroup v2: "max 100000" or "LIMIT PERIOD".
    if (const std::string Max = SmallFile("/sys/fs/cgroup/cpu.max"); !Max.empty()) {
        const std::size_t Space = Max.find(' ');
        if (Space == std::string::npos) return 0;
        return Quota(Number(Max), Number(std::string_view(Max).substr(Space + 1)));
    }
    return Quota(Number(SmallFile("/sys/fs/cgroup/cpu/cpu.cfs_quota_us")),
                 Number(SmallFile("/sys/fs/cgroup/cpu/cpu.cfs_period_us")));
}

#else
// Elsewhere no cgroup limits the process.
unsigned CgroupCpus() {
    return 0;
}
#endif

} // namespace

unsigned UsableCpus() noexcept {
    unsigned Cpus = 0;
#ifdef __linux__
    cpu_set_t Set;
    if (::sched_getaffinity(0, sizeof Set, &Set) == 0)
        Cpus = static_cast<unsigned>(CPU_COUNT(&Set));
#endif
    if (Cpus == 0) Cpus = std::thread::hardware_concurrency();
    try {
        if (const unsigned Quota = CgroupCpus(); Quota > 0) Cpus = std::min(Cpus, Quota);
    } catch (const std::bad_alloc&) {
        // No memory for the file's text: the cgroup limits nothing.
    }
    return std::max(Cpus, 1u);
}

void SetThreadCount(unsigned Count) noexcept {
    Chosen = Count;
}

unsigned FreeCpus() noexcept {
    static const unsigned Usable = UsableCpus();
    unsigned Others = 0;
#ifdef __linux__
    try {
        // "0.50 1.73 3.23 2/150 12345": the fourth field counts the runnable tasks, this one too.
        // The fewest of three readings: on an idle machine one reading in six or seven also
        // counts a task that runs for a moment (a kernel thread, a pipeline's other end), and a
        // run then took one thread where two were free; three readings in a row saw one once in
        // 2000 tries, and beside a busy loop never fewer than two.
        long long Runnable = -1;
        for (int Reading = 0; Reading < 3 && Runnable != 1; ++Reading) {
            const std::string Load = SmallFile("/proc/loadavg");
            std::size_t At = 0;
            for (int Field = 0; Field < 3 && At != std::string::npos; ++Field)
                At = Load.find(' ', At + (Field > 0));
            if (At == std::string::npos) break;
            const long long Now = Number(std::string_view(Load).substr(At + 1));
            if (Runnable < 0 || Now < Runnable) Runnable = Now;
        }
        if (Runnable > 1) Others = static_cast<unsigned>(std::min<long long>(Runnable - 1, Usable));
    } catch (const std::bad_alloc&) {
        // No memory for the file's text: no other work is counted.
    }
#endif
    return Others >= Usable ? 1 : Usable - Others;
}

unsigned ThreadCount() noexcept {
    if (const unsigned Count = Chosen) return Count;
    return FreeCpus();
}

void RunBoth(const std::function<void()>& First, const std::function<void()>& Second) {
    std::shared_ptr<TTask> Task;
    if (ThreadCount() >= 2) {
        try {
            Task = std::make_shared<TTask>();
            Task->Run = Second;
            if (!TPool::Instance().Submit(Task)) Task.reset();
        } catch (const std::bad_alloc&) {
            Task.reset();
        }
    }
    if (!Task) {
        First();
        Second();
        return;
    }
    try {
        First();
    } catch (...) {
        Task->Wait();
        throw;
    }
    Task->Wait();
    if (Task->Failure) std::rethrow_exception(Task->Failure);
}

void ParallelFor(std::size_t Count, const std::function<void(std::size_t Index)>& Body) {
    std::atomic<std::size_t> Next{0};
    std::atomic<bool> Failed{false};
    std::exception_ptr Failure;
    std::mutex FailureMutex;
    const auto Drain = [&] {
        for (std::size_t Index; !Failed && (Index = Next++) < Count;) {
            try {
                Body(Index);
            } catch (...) {
                const std::lock_guard<std::mutex> Lock(FailureMutex);
                if (!Failure) Failure = std::current_exception();
                Failed = true;
            }
        }
    };
    const std::size_t Helpers = std::min<std::size_t>(ThreadCount(), Count == 0 ? 1 : Count) - 1;
    std::vector<std::shared_ptr<TTask>> Tasks;
    for (std::size_t I = 0; I < Helpers; ++I) {
        auto Task = std::make_shared<TTask>();
        Task->Run = Drain;
        if (!TPool::Instance().Submit(Task)) break;
        Tasks.push_back(std::move(Task));
    }
    Drain();
    for (const auto& Task : Tasks)
        Task->Wait();
    if (Failure) std::rethrow_exception(Failure);
}

} // namespace zantel::runtime

// SPDX-License-Identifier: MIT
// The threads of a run, from one pool made once: how many the run works with, "run both" and
// "parallel for". A count of one runs everything on the calling thread, in order, so that a
// test can force either path on any machine.
#pragma once

#include <cstddef>
#include <functional>

namespace zantel::runtime {

// The CPUs this process may really use: those of its affinity mask, no more than its cgroup's
// CPU quota allows (cgroup v2 cpu.max, or v1 cfs_quota_us), at least 1.
unsigned UsableCpus() noexcept;

// The CPUs of UsableCpus() that other work leaves free at this moment: fewer by the tasks
// runnable on the machine other than the caller (Linux: /proc/loadavg, the fewest of three
// readings, so that a task that runs for a moment is not counted), at least 1. Beside a
// competing load a second thread only waits for its share: zantel-cli optimizar on 1M mixed
// lines, two threads against one, 46.2 against 42.0 ms (IPv6 121 against 118), where on an
// idle machine two took 50.5 against 53.4 (IPv6 79 against 122).
unsigned FreeCpus() noexcept;

// Sets the number of threads the run works with (0: the default, FreeCpus() each time it is
// asked). Called at start, before the first task; later calls do not change the threads made.
void SetThreadCount(unsigned Count) noexcept;

// The number of threads the run works with, the calling one included: at least 1.
unsigned ThreadCount() noexcept;

// Runs First here and Second on a thread of the pool when ThreadCount() is 2 or more, and
// returns once both have run; what either throws is thrown on, once both are done (First's when
// both throw). With one thread (or none to be had) they run one after the other here, and a
// failure of First leaves Second unrun. The engine's TRunBoth.
void RunBoth(const std::function<void()>& First, const std::function<void()>& Second);

// Calls Body(Index) once for each Index in [0, Count), on up to ThreadCount() threads (the
// calling one among them), in no set order, and returns once all have run; the first failure
// is thrown on once all have stopped (the other indexes not yet started are left out).
void ParallelFor(std::size_t Count, const std::function<void(std::size_t Index)>& Body);

} // namespace zantel::runtime

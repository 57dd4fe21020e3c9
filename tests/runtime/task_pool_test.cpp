// SPDX-License-Identifier: MIT
// The pool of threads: run both and parallel for, with one thread and with several.
#include "task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zantel::runtime {
namespace {

class TaskPool : public ::testing::Test {
protected:
    void SetUp() override { SetThreadCount(4); }
    void TearDown() override { SetThreadCount(0); }
};

// Waits up to five seconds for Flag: true when it came.
bool WaitFor(const std::atomic<bool>& Flag) {
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Flag && std::chrono::steady_clock::now() < Until)
        std::this_thread::yield();
    return Flag;
}

// With two threads or more the two run at once: each waits to see the other started.
TEST_F(TaskPool, RunBothRunsTheTwoAtOnceWithTwoThreads) {
    for (const unsigned Threads : {2u, 4u}) {
        SetThreadCount(Threads);
        std::atomic<bool> FirstStarted{false}, SecondStarted{false};
        bool FirstSaw = false, SecondSaw = false;
        RunBoth(
            [&] {
                FirstStarted = true;
                FirstSaw = WaitFor(SecondStarted);
            },
            [&] {
                SecondStarted = true;
                SecondSaw = WaitFor(FirstStarted);
            });
        EXPECT_TRUE(FirstSaw && SecondSaw) << Threads << " threads";
    }
}

// With one thread, First runs and then Second, on the calling thread.
TEST_F(TaskPool, RunBothRunsInOrderHereWithOneThread) {
    SetThreadCount(1);
    std::vector<int> Order;
    std::set<std::thread::id> Threads;
    RunBoth(
        [&] {
            Order.push_back(1);
            Threads.insert(std::this_thread::get_id());
        },
        [&] {
            Order.push_back(2);
            Threads.insert(std::this_thread::get_id());
        });
    EXPECT_EQ(Order, (std::vector<int>{1, 2}));
    EXPECT_EQ(Threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

// A failure of either comes out once both are done; a nested RunBoth does not wait on a worker.
TEST_F(TaskPool, RunBothPassesFailuresOnAndNests) {
    for (const unsigned Threads : {1u, 2u}) {
        SetThreadCount(Threads);
        std::atomic<int> Ran{0};
        EXPECT_THROW(RunBoth([&] { ++Ran; }, [&] { ++Ran, throw std::runtime_error("second"); }),
                     std::runtime_error);
        EXPECT_THROW(RunBoth([&] { ++Ran, throw std::logic_error("first"); }, [&] { ++Ran; }),
                     std::logic_error);
        // One thread: a failure of the first leaves the second unrun.
        EXPECT_EQ(Ran, Threads == 1 ? 3 : 4);
        std::atomic<int> Leaves{0};
        const auto Inner = [&] { RunBoth([&] { ++Leaves; }, [&] { ++Leaves; }); };
        RunBoth([&] { RunBoth(Inner, Inner); }, [&] { RunBoth(Inner, Inner); });
        EXPECT_EQ(Leaves, 8) << Threads << " threads";
    }
}

// Every index once, whatever the threads; a failure stops the rest and comes out.
TEST_F(TaskPool, ParallelForCallsEveryIndexOnce) {
    for (const unsigned Threads : {1u, 2u, 4u}) {
        SetThreadCount(Threads);
        for (const std::size_t Count : {std::size_t{0}, std::size_t{1}, std::size_t{1000}}) {
            std::vector<std::atomic<int>> Calls(Count);
            std::mutex Mutex;
            std::set<std::thread::id> Seen;
            ParallelFor(Count, [&](std::size_t Index) {
                ++Calls[Index];
                const std::lock_guard<std::mutex> Lock(Mutex);
                Seen.insert(std::this_thread::get_id());
            });
            for (std::size_t Index = 0; Index < Count; ++Index)
                ASSERT_EQ(Calls[Index], 1) << Index;
            EXPECT_LE(Seen.size(), Threads);
        }
        EXPECT_THROW(ParallelFor(100,
                                 [](std::size_t Index) {
                                     if (Index == 50) throw std::runtime_error("50");
                                 }),
                     std::runtime_error);
    }
}

TEST(UsableCpus, IsAtLeastOneAndAtMostTheMachines) {
    EXPECT_GE(UsableCpus(), 1u);
    EXPECT_LE(UsableCpus(), std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_GE(FreeCpus(), 1u);
    EXPECT_LE(FreeCpus(), UsableCpus());
}

} // namespace
} // namespace zantel::runtime

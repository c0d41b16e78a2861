// Tests of RebuildWorker: wakes during a run coalesce into one more run of the latest value, wakes while
// stopped run nothing, stop lets the running job finish, start and stop repeat, a worker that fell asleep
// still answers a wake, and waitUntilIdle returns only once the asked-for runs are done.
#include "dsp/signal/rebuild_worker.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kelm::audio::test
{
namespace
{

using namespace std::chrono_literals;

// Holds the job where it passes until opened, and lets the test wait for a run to arrive there.
class Gate
{
  public:
    void pass()
    {
        std::unique_lock<std::mutex> guard(lock);
        ++entered;
        changed.notify_all();
        changed.wait(guard, [this] { return open; });
    }
    // False when the runs did not arrive within a generous bound.
    bool waitForRuns(int runs)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, 30s, [&] { return entered >= runs; });
    }
    void release()
    {
        std::lock_guard<std::mutex> guard(lock);
        open = true;
        changed.notify_all();
    }

  private:
    std::mutex lock;
    std::condition_variable changed;
    int entered = 0;
    bool open = false;
};

// Polls instead of waitUntilIdle where a lost wake must fail the test rather than hang it.
bool reachesRuns(const std::atomic<int>& runs, int wanted)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (runs.load() < wanted && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    return runs.load() >= wanted;
}

TEST(RebuildWorker, WakesDuringARunCoalesceIntoOneMoreRunOfTheLatestValue)
{
    Gate gate;
    std::atomic<int> value{0};
    std::mutex seenLock;
    std::vector<int> seen;
    RebuildWorker worker(
        [&]
        {
            {
                std::lock_guard<std::mutex> guard(seenLock);
                seen.push_back(value.load());
            }
            gate.pass();
        });
    worker.start();
    value.store(1);
    worker.wake();
    ASSERT_TRUE(gate.waitForRuns(1));
    for (int v = 2; v <= 50; ++v)
    {
        value.store(v);
        worker.wake();
    }
    gate.release();
    // Returns only after the run the wakes asked for, not after the first one.
    worker.waitUntilIdle();
    {
        std::lock_guard<std::mutex> guard(seenLock);
        EXPECT_EQ(seen, (std::vector<int>{1, 50}));
    }
    worker.stop();
}

TEST(RebuildWorker, StopLetsTheRunningJobFinishAndWakesWhileStoppedRunNothing)
{
    Gate gate;
    std::atomic<int> runs{0};
    RebuildWorker worker(
        [&]
        {
            gate.pass();
            runs.fetch_add(1);
        });
    worker.start();
    worker.wake();
    ASSERT_TRUE(gate.waitForRuns(1));

    std::atomic<bool> stopped{false};
    int runsWhenStopped = -1;
    std::thread stopper(
        [&]
        {
            worker.stop();
            runsWhenStopped = runs.load();
            stopped.store(true);
        });
    // The job is held, so stop cannot have returned, however long this takes.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(stopped.load());
    gate.release();
    stopper.join();
    EXPECT_EQ(runsWhenStopped, 1);
    EXPECT_FALSE(worker.isRunning());

    // Whoever starts the worker has just rebuilt: the wake from before is not run, later ones are.
    worker.wake();
    worker.start();
    worker.waitUntilIdle();
    EXPECT_EQ(runs.load(), 1);
    worker.wake();
    worker.waitUntilIdle();
    EXPECT_EQ(runs.load(), 2);
}

TEST(RebuildWorker, StartAndStopRepeatAndTheDestructorJoinsARunningJob)
{
    std::atomic<int> runs{0};
    {
        RebuildWorker worker([&] { runs.fetch_add(1); });
        worker.waitUntilIdle(); // stopped: nothing to wait for
        for (int round = 1; round <= 3; ++round)
        {
            worker.start();
            worker.start();
            EXPECT_TRUE(worker.isRunning());
            worker.wake();
            worker.waitUntilIdle();
            EXPECT_EQ(runs.load(), round);
            worker.stop();
            worker.stop();
            EXPECT_FALSE(worker.isRunning());
            worker.waitUntilIdle();
        }
    }

    Gate entered;
    entered.release();
    std::atomic<bool> finished{false};
    {
        RebuildWorker worker(
            [&]
            {
                entered.pass();
                std::this_thread::sleep_for(20ms);
                finished.store(true);
            });
        worker.start();
        worker.wake();
        ASSERT_TRUE(entered.waitForRuns(1));
    }
    EXPECT_TRUE(finished.load());
}

TEST(RebuildWorker, AWorkerThatFellAsleepAnswersAWake)
{
    std::atomic<int> runs{0};
    RebuildWorker worker([&] { runs.fetch_add(1); });
    worker.start();
    // Longer than the worker keeps polling for changes after its last run: it now sleeps until notified.
    std::this_thread::sleep_for(1200ms);
    worker.wake();
    EXPECT_TRUE(reachesRuns(runs, 1));
    // And answers the next one while it polls again.
    worker.wake();
    EXPECT_TRUE(reachesRuns(runs, 2));
    worker.stop();
    EXPECT_EQ(runs.load(), 2);
}

// Once changes stop, the idle job runs once on the worker (to let go of what a run of changes kept), and again
// only after further runs.
TEST(RebuildWorker, TheIdleJobRunsOnceAfterEachRunOfChanges)
{
    std::atomic<int> runs{0};
    std::atomic<int> idles{0};
    RebuildWorker worker([&] { runs.fetch_add(1); }, [&] { idles.fetch_add(1); });
    worker.start();
    worker.wake();
    worker.wake();
    EXPECT_TRUE(reachesRuns(runs, 1));
    EXPECT_TRUE(reachesRuns(idles, 1));
    // Asleep now: no further idle job without a run.
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(idles.load(), 1);
    worker.wake();
    EXPECT_TRUE(reachesRuns(idles, 2));
    worker.stop();
    EXPECT_EQ(idles.load(), 2);
}

} // namespace
} // namespace kelm::audio::test

namespace kelm::audio::test
{
namespace
{

// The job runs at the process's ordinary priority, whoever started the worker: time-shared, whatever the
// starter's policy (a host may prepare on its real-time audio thread), and at the main thread's niceness
// however the starter was niced (a worker niced below ordinary load starves, and no change is heard).
TEST(RebuildWorker, RunsTimeSharedAtTheProcesssNiceness)
{
    std::atomic<int> policy{-1};
    std::atomic<int> niceness{-100};
    RebuildWorker worker(
        [&]
        {
            sched_param parameters{};
            int jobPolicy = -1;
            pthread_getschedparam(pthread_self(), &jobPolicy, &parameters);
            policy.store(jobPolicy);
            niceness.store(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
        });
    const int processNiceness = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    bool raised = false;
    int starterNiceness = processNiceness;
    // The starter is a thread of its own, so that its policy and niceness are not the main thread's.
    std::thread starter(
        [&]
        {
            // A real-time starter where the system grants it (root, or a real-time limit); else an ordinary
            // one.
            sched_param realtime{};
            realtime.sched_priority = 10;
            raised = pthread_setschedparam(pthread_self(), SCHED_FIFO, &realtime) == 0;
            // Niced for work of its own: lowering a priority needs no privilege.
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(processNiceness + 5, 19));
            starterNiceness = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
            worker.start();
        });
    starter.join();
    worker.wake();
    worker.waitUntilIdle();
    worker.stop();
    EXPECT_EQ(policy.load(), SCHED_OTHER);
    // Raising a niceness again takes a privilege; without it the worker keeps the starter's.
    if (raised || geteuid() == 0)
        EXPECT_EQ(niceness.load(), processNiceness) << "starter at " << starterNiceness;
    else
        EXPECT_LE(niceness.load(), starterNiceness);
}

} // namespace
} // namespace kelm::audio::test

#include "dsp/signal/rebuild_worker.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace kelm::audio
{

namespace
{

using Clock = std::chrono::steady_clock;
// While changes keep coming the worker looks for new ones this often instead of being woken: waking a
// sleeping thread is a system call, which a host's audio thread should not make for every automated value.
constexpr auto pollInterval = std::chrono::milliseconds(2);
// Without a change for this long it sleeps until woken; a wake that could not have the worker's lock at once
// (the worker was just falling asleep) is seen within sleepingPoll.
constexpr auto pollingSpan = std::chrono::seconds(1);
constexpr auto sleepingPoll = std::chrono::milliseconds(100);
// How far below its creator's niceness the worker runs.
constexpr int nicenessBelowCreator = 10;

// The calling thread below the audio thread, whoever created it: an ordinary time-shared thread (a creator
// with a real-time policy, a host's audio thread that prepares, would pass its policy on), niced below the
// creator, so that on a host without real-time scheduling the rebuilds take only the time the audio thread
// leaves. Where the system refuses, the thread runs as created.
void runBelowCreator()
{
    sched_param ordinary{};
    ordinary.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &ordinary);
    const id_t thread = static_cast<id_t>(gettid());
    const int creator = getpriority(PRIO_PROCESS, thread);
    setpriority(PRIO_PROCESS, thread, std::min(creator + nicenessBelowCreator, 19));
}

} // namespace

RebuildWorker::RebuildWorker(std::function<void()> job_, std::function<void()> idle_)
    : job(std::move(job_)), idle(std::move(idle_))
{
}

RebuildWorker::~RebuildWorker()
{
    stop();
}

void RebuildWorker::start()
{
    std::lock_guard<std::mutex> guard(lock);
    if (running.load())
        return;
    running.store(true);
    stopping = false;
    pending.store(false);
    thread = std::thread([this] { run(); });
}

void RebuildWorker::stop()
{
    std::thread finished;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!running.load())
            return;
        stopping = true;
        finished = std::move(thread);
    }
    changed.notify_all();
    finished.join();
    std::lock_guard<std::mutex> guard(lock);
    running.store(false);
    stopping = false;
    pending.store(false);
    busy = false;
    changed.notify_all();
}

void RebuildWorker::wake()
{
    if (!running.load())
        return;
    pending.store(true);
    // Only a worker asleep for good needs the system call. The lock is only tried: the worker, niced and
    // preempted while it holds it, must never hold up the audio thread. A worker that holds it is awake, or
    // about to sleep and sees the flag at its next look.
    if (sleeping.load())
    {
        std::unique_lock<std::mutex> guard(lock, std::try_to_lock);
        if (guard.owns_lock())
            changed.notify_all();
    }
}

bool RebuildWorker::isRunning() const
{
    return running.load();
}

void RebuildWorker::waitUntilIdle()
{
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return !running.load() || stopping || (!pending.load() && !busy); });
}

void RebuildWorker::run()
{
    runBelowCreator();
    std::unique_lock<std::mutex> guard(lock);
    auto lastRun = Clock::now();
    for (;;)
    {
        if (stopping)
            return;
        if (!pending.exchange(false))
        {
            const auto woken = [this] { return stopping || pending.load(); };
            if (Clock::now() - lastRun < pollingSpan)
            {
                changed.wait_for(guard, pollInterval, woken);
                continue;
            }
            if (idle && ranSinceIdle)
            {
                ranSinceIdle = false;
                busy = true;
                guard.unlock();
                idle();
                guard.lock();
                busy = false;
                continue;
            }
            // A wake that set pending before it saw `sleeping` is caught by the predicate's first test.
            sleeping.store(true);
            changed.wait_for(guard, sleepingPoll, woken);
            sleeping.store(false);
            continue;
        }
        busy = true;
        guard.unlock();
        job();
        guard.lock();
        busy = false;
        ranSinceIdle = true;
        lastRun = Clock::now();
        changed.notify_all();
    }
}

} // namespace kelm::audio

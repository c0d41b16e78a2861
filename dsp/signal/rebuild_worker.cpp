#include "dsp/signal/rebuild_worker.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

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
// The calling thread at the process's ordinary priority, whoever created it: time-shared (a creator with a
// real-time policy, a host's audio thread that prepares, would pass its policy on) at the niceness of the
// process's main thread (a creator niced for its own work would pass that on). A real-time audio thread is
// above such a thread already, and a time-shared one shares the machine with it fairly; a worker niced far
// below everything would starve behind any ordinary load, and no change would reach the sound. Never a
// real-time policy: a rebuild must not take the audio thread's core. Where the system refuses (raising a
// niceness needs a privilege), the thread keeps what it has.
void runAtProcessPriority()
{
    sched_param ordinary{};
    ordinary.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &ordinary);
    errno = 0;
    const int process = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (errno == 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), process);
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
    runAtProcessPriority();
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

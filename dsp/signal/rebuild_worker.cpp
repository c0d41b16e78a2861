#include "dsp/signal/rebuild_worker.h"

namespace kelm::audio
{

namespace
{

using Clock = std::chrono::steady_clock;
// While changes keep coming the worker looks for new ones this often instead of being woken: waking a
// sleeping thread is a system call, which a host's audio thread should not make for every automated value.
constexpr auto pollInterval = std::chrono::milliseconds(2);
// Without a change for this long it sleeps until woken.
constexpr auto pollingSpan = std::chrono::seconds(1);

} // namespace

RebuildWorker::RebuildWorker(std::function<void()> job_) : job(std::move(job_)) {}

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
    // Only a worker asleep for good needs the system call.
    if (sleeping.load())
    {
        std::lock_guard<std::mutex> guard(lock);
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
            // A wake that set pending before it saw `sleeping` is caught by the predicate's first test.
            sleeping.store(true);
            changed.wait(guard, woken);
            sleeping.store(false);
            continue;
        }
        busy = true;
        guard.unlock();
        job();
        guard.lock();
        busy = false;
        lastRun = Clock::now();
        changed.notify_all();
    }
}

} // namespace kelm::audio

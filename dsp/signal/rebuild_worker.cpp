#include "dsp/signal/rebuild_worker.h"

namespace kelm::audio
{

RebuildWorker::RebuildWorker(std::function<void()> job_) : job(std::move(job_)) {}

RebuildWorker::~RebuildWorker()
{
    stop();
}

void RebuildWorker::start()
{
    std::lock_guard<std::mutex> guard(lock);
    if (running)
        return;
    running = true;
    stopping = false;
    pending = false;
    thread = std::thread([this] { run(); });
}

void RebuildWorker::stop()
{
    std::thread finished;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!running)
            return;
        stopping = true;
        finished = std::move(thread);
    }
    changed.notify_all();
    finished.join();
    std::lock_guard<std::mutex> guard(lock);
    running = false;
    stopping = false;
    pending = false;
    busy = false;
    changed.notify_all();
}

void RebuildWorker::wake()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!running)
            return;
        pending = true;
    }
    changed.notify_all();
}

bool RebuildWorker::isRunning() const
{
    std::lock_guard<std::mutex> guard(lock);
    return running;
}

void RebuildWorker::waitUntilIdle()
{
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return !running || stopping || (!pending && !busy); });
}

void RebuildWorker::run()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;)
    {
        changed.wait(guard, [this] { return pending || stopping; });
        if (stopping)
            return;
        pending = false;
        busy = true;
        guard.unlock();
        job();
        guard.lock();
        busy = false;
        changed.notify_all();
    }
}

} // namespace kelm::audio

// One thread that runs a job whenever it is woken: the expensive rebuilds of a processor, taken off the thread
// that changes a parameter (a host may do that on its audio thread). Wakes that arrive while the job runs
// coalesce into one more run, which then sees the latest values: never one run per change. The thread runs
// time-shared at the process's ordinary niceness, whatever its creator's policy: below a real-time audio
// thread, and not starved behind the ordinary load of the machine.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kelm::audio
{

class RebuildWorker
{
  public:
    // `idle`, when given, runs on the worker once it has had no change for a while, before it sleeps (to let
    // go of what only a run of changes needs).
    explicit RebuildWorker(std::function<void()> job, std::function<void()> idle = {});
    // Stops and joins.
    ~RebuildWorker();
    RebuildWorker(const RebuildWorker&) = delete;
    RebuildWorker& operator=(const RebuildWorker&) = delete;

    // Starts the thread (nothing when it runs). A wake that came while stopped is not run: whoever starts the
    // worker has just rebuilt from the current values.
    void start();
    // Lets a running job finish, then joins the thread (nothing when stopped). Not from the job itself.
    void stop();
    // Any thread, the audio thread included: sets a flag. While changes keep coming the worker looks for it
    // every few milliseconds; only a worker that has slept for a while is notified (the worker's lock only
    // tried, never waited for).
    void wake();
    bool isRunning() const;
    // Blocks until no run is pending or running (for callers that must see the result, e.g. tests).
    void waitUntilIdle();

  private:
    void run();

    const std::function<void()> job;
    const std::function<void()> idle;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<bool> pending{false};
    std::atomic<bool> sleeping{false};
    bool stopping = false;
    bool busy = false;
    bool ranSinceIdle = false;
};

} // namespace kelm::audio

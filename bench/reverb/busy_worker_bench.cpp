// The engine as the plug-in runs it in real time (rebuilds on a RebuildWorker that each change wakes, blocks
// at real time's pace) on a busy machine: the worker's core shares its time with two busy threads of ordinary
// priority, the audio thread has a core of its own, at a real-time priority (SCHED_FIFO) or an ordinary one.
// The worker is pinned by starting it from a thread pinned to its core (a thread inherits its creator's
// cores). Cores: KQ_AUDIO_CORE and KQ_WORKER_CORE (default 2 and 3). The same source builds against older
// engines, to compare.
//
// BM_BusyWorkerFirstBlock: settings made before a stream's first block (a new room, model, decay and
// post-equaliser gain, as a host sets a plug-in up after inserting it), the worker starting their build; the
// first block's wall time against a steady block's, and the worst block of the 2 s after it against the
// worst steady block (in block durations).
// BM_BusyWorkerStepsHeard: ERType stepped every 0.4 s in the largest room, 12 steps; a step counts as heard
// when, within its 0.4 s, its set is in force and faded in. Also the worst block (wall share of its
// duration).
#include "dsp/reverb/reverberation.h"
#include "dsp/signal/rebuild_worker.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
using kelm::audio::Reverberation;
constexpr double kRate = 48000.0;
constexpr int kBlock = 128;

int core(const char* variable, int fallback)
{
    const char* text = std::getenv(variable);
    return text != nullptr ? std::atoi(text) : fallback;
}

void pinTo(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

// Two threads of ordinary priority spinning on the worker's core while in scope (none when idle).
class BusyCore
{
  public:
    BusyCore(int cpu, bool busy)
    {
        if (!busy)
            return;
        for (int i = 0; i < 2; ++i)
            threads.emplace_back(
                [this, cpu]
                {
                    // Ordinary priority, whatever the creating thread runs at.
                    sched_param ordinary{};
                    pthread_setschedparam(pthread_self(), SCHED_OTHER, &ordinary);
                    pinTo(cpu);
                    volatile double x = 1.0;
                    while (!stop.load(std::memory_order_relaxed))
                        x = x * 1.0000001 + 1e-9;
                });
    }
    ~BusyCore()
    {
        stop.store(true);
        for (auto& t : threads)
            t.join();
    }
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;

  private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};

// The calling thread at SCHED_FIFO (when `realtime` and granted) or time-shared while in scope.
class AudioPriority
{
  public:
    explicit AudioPriority(bool realtime)
    {
        pthread_getschedparam(pthread_self(), &policy, &previous);
        sched_param p{};
        p.sched_priority = realtime ? 70 : 0;
        granted = pthread_setschedparam(pthread_self(), realtime ? SCHED_FIFO : SCHED_OTHER, &p) == 0;
    }
    ~AudioPriority() { pthread_setschedparam(pthread_self(), policy, &previous); }
    AudioPriority(const AudioPriority&) = delete;
    AudioPriority& operator=(const AudioPriority&) = delete;
    bool isGranted() const { return granted; }

  private:
    int policy = SCHED_OTHER;
    sched_param previous{};
    bool granted = false;
};

// The engine with its worker, the worker started on `workerCore`; whether an update runs is told by the job
// (between taking its marks and staging, an update leaves nothing dirty).
struct Engine
{
    Reverberation reverb;
    std::atomic<bool> updating{false};
    std::unique_ptr<kelm::audio::RebuildWorker> worker;
    kelm::audio::Signal<float> input;
    int seed = 5;

    Engine(int channels, int workerCore, int audioCore) : input(channels, kBlock)
    {
        reverb.blockSize = kBlock;
        reverb.setRealtime(true);
        reverb.setParameter(Reverberation::RoomSize, Reverberation::rows[Reverberation::RoomSize].maximum,
                            false);
        reverb.prepare(kelm::audio::ChannelConfiguration(channels, kRate),
                       kelm::audio::ChannelConfiguration(channels, kRate));
        worker = std::make_unique<kelm::audio::RebuildWorker>(
            [this]
            {
                updating.store(true);
                reverb.update();
                updating.store(false);
            });
        pinTo(workerCore);
        worker->start();
        pinTo(audioCore);
    }
    ~Engine()
    {
        reverb.stopUpdating();
        worker->stop();
    }
    void set(int index, float value)
    {
        reverb.setParameter(index, value, false);
        worker->wake();
    }
    // One block of noise; its wall time in seconds.
    double block()
    {
        for (int ch = 0; ch < input.numChannels; ++ch)
            vp_random_gauss_f32(input[ch], kBlock, 0.0f, 0.1f, &seed);
        const auto start = Clock::now();
        benchmark::DoNotOptimize(reverb.process(input));
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    bool settled()
    {
        return !updating.load() && !reverb.isEarlyDirty() && !reverb.isPostEqDirty() &&
               !reverb.isSwitchingResponses();
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

const auto kDuration = std::chrono::nanoseconds(static_cast<long>(1e9 * kBlock / kRate));

void BM_BusyWorkerFirstBlock(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const bool realtime = state.range(1) != 0;
    const int audioCore = core("KQ_AUDIO_CORE", 2);
    const int workerCore = core("KQ_WORKER_CORE", 3);
    const double duration = kBlock / kRate;
    std::vector<double> firstShares, laterShares, steadyWorst, steadyMedian;
    for (auto _ : state)
    {
        pinTo(audioCore);
        const AudioPriority priority(realtime);
        Engine engine(channels, workerCore, audioCore);
        // The steady blocks first, on a fresh stream of the same engine (nothing changes).
        std::vector<double> steady;
        auto due = Clock::now();
        for (int b = 0; b < static_cast<int>(2.0 * kRate) / kBlock; ++b)
        {
            steady.push_back(engine.block());
            std::this_thread::sleep_until(due += kDuration);
        }
        steadyWorst.push_back(*std::max_element(steady.begin(), steady.end()) / duration);
        steadyMedian.push_back(median(steady));
        engine.reverb.reset();

        const BusyCore busy(workerCore, true);
        engine.set(Reverberation::ERType, 9.0f);
        engine.set(Reverberation::RoomSize, 80.0f);
        engine.set(Reverberation::ReverbTime, 8.0f);
        engine.set(Reverberation::PostLSGain, 9.0f);
        // Time for the worker to start building, as a host's first callback comes after its set-up.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        firstShares.push_back(engine.block() / steadyMedian.back());
        double worst = 0.0;
        due = Clock::now();
        for (int b = 0; b < static_cast<int>(2.0 * kRate) / kBlock; ++b)
        {
            worst = std::max(worst, engine.block() / duration);
            std::this_thread::sleep_until(due += kDuration);
        }
        laterShares.push_back(worst);
        state.counters["realtime_granted"] = priority.isGranted() ? 1.0 : 0.0;
    }
    state.counters["first_in_steady_blocks"] = *std::max_element(firstShares.begin(), firstShares.end());
    state.counters["first_ms_worst"] =
        1e3 * *std::max_element(firstShares.begin(), firstShares.end()) * median(steadyMedian);
    state.counters["later_worst_blocks"] = *std::max_element(laterShares.begin(), laterShares.end());
    state.counters["steady_worst_blocks"] = *std::max_element(steadyWorst.begin(), steadyWorst.end());
}
BENCHMARK(BM_BusyWorkerFirstBlock)
    ->ArgsProduct({{2, 8}, {1, 0}})
    ->ArgNames({"ch", "fifo"})
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_BusyWorkerStepsHeard(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const bool realtime = state.range(1) != 0;
    const bool loaded = state.range(2) != 0;
    const int audioCore = core("KQ_AUDIO_CORE", 2);
    const int workerCore = core("KQ_WORKER_CORE", 3);
    const double duration = kBlock / kRate;
    constexpr int steps = 12;
    constexpr float models[] = {2.0f, 7.0f, 4.0f, 9.0f};
    int heard = 0;
    int tried = 0;
    double worst = 0.0;
    for (auto _ : state)
    {
        pinTo(audioCore);
        const AudioPriority priority(realtime);
        Engine engine(channels, workerCore, audioCore);
        const BusyCore busy(workerCore, loaded);
        auto due = Clock::now();
        // A second of sound before the first step.
        for (int b = 0; b < static_cast<int>(kRate) / kBlock; ++b)
        {
            worst = std::max(worst, engine.block() / duration);
            std::this_thread::sleep_until(due += kDuration);
        }
        for (int s = 0; s < steps; ++s)
        {
            engine.set(Reverberation::ERType, models[s % 4]);
            bool inForce = false;
            for (int b = 0; b < static_cast<int>(0.4 * kRate) / kBlock; ++b)
            {
                worst = std::max(worst, engine.block() / duration);
                inForce = inForce || engine.settled();
                std::this_thread::sleep_until(due += kDuration);
            }
            heard += inForce ? 1 : 0;
            ++tried;
        }
    }
    state.counters["heard_of_12"] = 12.0 * heard / std::max(tried, 1);
    state.counters["worst_blocks"] = worst;
}
BENCHMARK(BM_BusyWorkerStepsHeard)
    ->ArgsProduct({{2, 8}, {1, 0}, {0, 1}})
    ->ArgNames({"ch", "fifo", "busy"})
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

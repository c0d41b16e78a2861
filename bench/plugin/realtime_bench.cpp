// The plug-in as a real-time host runs it (48 kHz, the module loaded through the headless host, rebuilds on
// the processor's worker): what a parameter change costs the thread that sets it, the worst block while one
// parameter is automated every block and the worker rebuilds meanwhile, a validator's parameter storm, the
// blocks around a parameter stepped now and then in the largest room, and (the engine driven as the plug-in
// drives it) the time from a change to its sound and whether the sound follows a parameter that changes every
// block. Pin the program to two cores (taskset -c 2,3): one for the audio thread, one for the worker.
#include "layout.h"
#include "plugin_loader.h"
#include "vst2_access.h"

#include "dsp/reverb/reverberation.h"
#include "dsp/signal/rebuild_worker.h"
#include "support/heap_counter.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr double kSampleRate = 48000.0;
constexpr int kNumParameters = 26;

// The module as the host loaded and prepared it, with the host's block of noise.
struct LoadedPlugin
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    Vst2::AEffect* effect = nullptr;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::Random random{1};

    void setParameter(int index, float value) { effect->setParameter(effect, index, value); }
    // The host's next block: n samples of fresh noise.
    void fillNoise(int n)
    {
        buffer.setSize(buffer.getNumChannels(), n, false, false, true);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample(c, i, 0.1f * (2.0f * random.nextFloat() - 1.0f));
    }
    // A block of n samples of fresh noise through processBlock.
    void processNoise(int n)
    {
        fillNoise(n);
        plugin->processBlock(buffer, midi);
    }
};

LoadedPlugin load(benchmark::State& state, int channels, int blockSize)
{
    juce::String error;
    LoadedPlugin loaded;
    loaded.buffer.setSize(channels, blockSize);
    // KQ_BENCH_MODULE loads another build of the module (an older one, to compare).
    const char* other = std::getenv("KQ_BENCH_MODULE");
    loaded.plugin = kelm::host::loadVst2Plugin(other != nullptr ? other : QUELLARIN_MODULE_PATH, kSampleRate,
                                               blockSize, error);
    if (loaded.plugin == nullptr || !kelm::host::negotiateLayout(*loaded.plugin, channels, channels).applied)
    {
        state.SkipWithError(loaded.plugin == nullptr ? error.toRawUTF8() : "layout refused");
        loaded.plugin.reset();
        return loaded;
    }
    loaded.plugin->prepareToPlay(kSampleRate, blockSize);
    loaded.effect = kelm::host::effectOf(*loaded.plugin);
    return loaded;
}

// SCHED_FIFO for the calling thread while in scope, when the system grants it.
class ScopedRealtimePriority
{
  public:
    ScopedRealtimePriority()
    {
        pthread_getschedparam(pthread_self(), &policy, &previous);
        sched_param realtime{};
        realtime.sched_priority = 70;
        granted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &realtime) == 0;
    }
    ~ScopedRealtimePriority()
    {
        if (granted)
            pthread_setschedparam(pthread_self(), policy, &previous);
    }
    ScopedRealtimePriority(const ScopedRealtimePriority&) = delete;
    ScopedRealtimePriority& operator=(const ScopedRealtimePriority&) = delete;

  private:
    int policy = SCHED_OTHER;
    sched_param previous{};
    bool granted = false;
};

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The host's setParameter of one parameter, alternating between two values, while the worker rebuilds on
// another core and blocks of 64 run between the changes. Counters in microseconds.
void BM_RealtimeSetParameter(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int parameter = static_cast<int>(state.range(1));
    LoadedPlugin loaded = load(state, channels, 64);
    if (loaded.effect == nullptr)
        return;
    double worst = 0.0;
    double total = 0.0;
    long count = 0;
    bool high = false;
    for (auto _ : state)
    {
        high = !high;
        const auto start = Clock::now();
        loaded.setParameter(parameter, high ? 0.8f : 0.3f);
        const double taken = seconds(Clock::now() - start);
        worst = std::max(worst, taken);
        total += taken;
        ++count;
        loaded.processNoise(64);
        std::this_thread::sleep_for(std::chrono::microseconds(1333));
    }
    loaded.plugin->releaseResources();
    state.counters["mean_us"] = 1e6 * total / static_cast<double>(std::max(count, 1L));
    state.counters["worst_us"] = 1e6 * worst;
}
BENCHMARK(BM_RealtimeSetParameter)
    ->ArgsProduct({{2, 8}, benchmark::CreateDenseRange(0, kNumParameters - 1, 1)})
    ->ArgNames({"ch", "param"})
    ->Iterations(200)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// One parameter automated before every block (three values in turn), blocks paced at real time; lengths 64
// (length 0) or random 1..512 (length -1, prepared for 512). Counters: processBlock as a share of the
// block's duration (worst, 99th percentile, mean; for random lengths also the worst in microseconds, since a
// block of a few samples costs more than its duration whatever it does), and the heap calls of the audio
// thread (setParameter included).
void BM_RealtimeAutomatedBlocks(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int parameter = static_cast<int>(state.range(1));
    const bool randomLengths = state.range(2) < 0;
    const int prepared = randomLengths ? 512 : 64;
    LoadedPlugin loaded = load(state, channels, prepared);
    if (loaded.effect == nullptr)
        return;
    std::mt19937 lengths(3);
    constexpr float values[] = {0.1f, 0.6f, 0.95f};
    // A host's audio thread runs at a real-time priority, above the rebuild worker (where the system allows
    // it: root, or a real-time limit).
    const ScopedRealtimePriority priority;
    std::vector<double> shares;
    double worstSeconds = 0.0;
    long heapCalls = 0;
    // The automation measured here runs on a stream that has started.
    loaded.processNoise(prepared);
    for (auto _ : state)
    {
        auto deadline = Clock::now();
        for (int block = 0; block < 600; ++block)
        {
            const int n = randomLengths ? std::uniform_int_distribution<int>(1, 512)(lengths) : 64;
            const kelm::testsupport::HeapCallCounter counter;
            loaded.setParameter(parameter, values[block % 3]);
            const auto start = Clock::now();
            loaded.processNoise(n);
            const double taken = seconds(Clock::now() - start);
            heapCalls += counter.calls().total();
            shares.push_back(taken / (n / kSampleRate));
            worstSeconds = std::max(worstSeconds, taken);
            deadline += std::chrono::nanoseconds(static_cast<long>(1e9 * n / kSampleRate));
            std::this_thread::sleep_until(deadline);
        }
    }
    loaded.plugin->releaseResources();
    std::sort(shares.begin(), shares.end());
    double sum = 0.0;
    for (double share : shares)
        sum += share;
    state.counters["worst_blocks"] = shares.empty() ? 0.0 : shares.back();
    state.counters["p99_blocks"] = shares.empty() ? 0.0 : shares[shares.size() * 99 / 100];
    state.counters["mean_blocks"] = sum / static_cast<double>(std::max<std::size_t>(shares.size(), 1));
    state.counters["worst_us"] = 1e6 * worstSeconds;
    state.counters["heap_calls"] = static_cast<double>(heapCalls);
}
BENCHMARK(BM_RealtimeAutomatedBlocks)
    ->ArgsProduct({{2, 8}, benchmark::CreateDenseRange(0, kNumParameters - 1, 1), {0, -1}})
    ->ArgNames({"ch", "param", "len"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A validator's parameter thread-safety workload through the module: before each of 500 blocks of 32
// samples the audio thread sets every parameter to a random value, while a second thread sets every
// parameter to random values 500 times. The time is the whole run's.
void BM_RealtimeParameterStorm(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    constexpr int blocks = 500;
    constexpr int n = 32;
    for (auto _ : state)
    {
        LoadedPlugin loaded = load(state, channels, n);
        if (loaded.effect == nullptr)
            return;
        auto setAll = [&loaded](std::mt19937& generator)
        {
            for (int p = 0; p < kNumParameters; ++p)
                loaded.setParameter(p, std::uniform_real_distribution<float>(0.0f, 1.0f)(generator));
        };
        const auto start = Clock::now();
        std::thread other(
            [&]
            {
                std::mt19937 generator(5);
                for (int round = 0; round < blocks; ++round)
                    setAll(generator);
            });
        std::mt19937 generator(6);
        for (int block = 0; block < blocks; ++block)
        {
            setAll(generator);
            loaded.processNoise(n);
        }
        other.join();
        state.SetIterationTime(seconds(Clock::now() - start));
        loaded.plugin->releaseResources();
    }
}
BENCHMARK(BM_RealtimeParameterStorm)
    ->Arg(2)
    ->Arg(8)
    ->ArgName("ch")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Thread CPU time of the calling thread in seconds: what a block cost its thread, without the time the system
// gave to other threads meanwhile.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The value below which a share q of the values lie (0 for none).
double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

Clock::duration blockDuration(int n, double rate)
{
    return std::chrono::nanoseconds(static_cast<long>(1e9 * n / rate));
}

// The parameters whose change rebuilds something (responses, lines, filters) or moves a line. The module's
// parameter indices are the engine's.
constexpr int kRebuildingParameters[] = {
    kelm::audio::Reverberation::ReverbTime, kelm::audio::Reverberation::RoomSize,
    kelm::audio::Reverberation::ERType,     kelm::audio::Reverberation::ERLevel,
    kelm::audio::Reverberation::PreDelay,   kelm::audio::Reverberation::PostLSGain,
    kelm::audio::Reverberation::PostHSGain};

// A host that steps one parameter every 0.4 s of audio (a change on the audio thread right before a block),
// in the largest room, blocks paced at real time for 4 s, through the module and its own rebuild worker.
// RoomSize is at its maximum before the stream starts; stepped itself, it moves between the maximum and a
// smaller room. Counters: processBlock's thread CPU time as a share of the block's duration (worst_blocks,
// p99_blocks, and the median, steady_blocks), and its wall time as such a share (worst_wall_blocks; above the
// thread CPU share when the audio thread waited or was preempted). A step that costs the audio thread
// anything beyond a steady block shows as a worst far above steady_blocks; worst_after_step_ms, the audio
// time from the latest step to the dearest block, tells a block that took the step's rebuild over (tens to
// hundreds of ms after it) from one that paid for the step itself (0). Pin the program to two cores
// (taskset -c 2,3) so the worker has a core of its own, as it has in a host.
void BM_RealtimeSteppedParameter(benchmark::State& state)
{
    using kelm::audio::Reverberation;
    const int channels = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const int parameter = static_cast<int>(state.range(2));
    LoadedPlugin loaded = load(state, channels, n);
    if (loaded.effect == nullptr)
        return;
    // Normalised values: the host's side of the module.
    const std::vector<float> values = parameter == Reverberation::RoomSize
                                          ? std::vector<float>{1.0f, 0.5f}
                                          : std::vector<float>{0.2f, 0.55f, 0.9f};
    const int blocks = static_cast<int>(4.0 * kSampleRate) / n;
    const int blocksPerStep = static_cast<int>(0.4 * kSampleRate) / n;
    const double duration = n / kSampleRate;
    const ScopedRealtimePriority priority;
    std::vector<double> cpuShares, wallShares;
    double worstShare = 0.0;
    double worstAfterStep = 0.0;
    cpuShares.reserve(static_cast<std::size_t>(blocks));
    wallShares.reserve(static_cast<std::size_t>(blocks));
    for (auto _ : state)
    {
        // The settings before the first block arrive as any change does, well before the first step; the
        // steps measured here come to a stream that runs.
        loaded.setParameter(Reverberation::RoomSize, 1.0f);
        loaded.setParameter(parameter, values[0]);
        loaded.processNoise(n);
        auto deadline = Clock::now();
        for (int block = 1; block <= blocks; ++block)
        {
            if (block % blocksPerStep == 0)
                loaded.setParameter(parameter,
                                    values[static_cast<std::size_t>(block / blocksPerStep) % values.size()]);
            loaded.fillNoise(n);
            // The wall clock's readings enclose the thread clock's: a block's wall time is never below its
            // CPU time.
            const auto wall0 = Clock::now();
            const double cpu0 = threadCpuSeconds();
            loaded.plugin->processBlock(loaded.buffer, loaded.midi);
            const double cpu1 = threadCpuSeconds();
            const auto wall1 = Clock::now();
            cpuShares.push_back((cpu1 - cpu0) / duration);
            if (cpuShares.back() >= worstShare)
            {
                worstShare = cpuShares.back();
                worstAfterStep = (block % blocksPerStep) * duration;
            }
            wallShares.push_back(seconds(wall1 - wall0) / duration);
            deadline += blockDuration(n, kSampleRate);
            std::this_thread::sleep_until(deadline);
        }
    }
    loaded.plugin->releaseResources();
    state.counters["worst_blocks"] = quantile(cpuShares, 1.0);
    state.counters["p99_blocks"] = quantile(cpuShares, 0.99);
    state.counters["steady_blocks"] = quantile(cpuShares, 0.5);
    state.counters["worst_wall_blocks"] = quantile(wallShares, 1.0);
    state.counters["worst_after_step_ms"] = 1e3 * worstAfterStep;
}
void steppedParameterArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"ch", "block", "param"});
    for (const auto& [channels, block] : {std::pair{8, 64}, std::pair{2, 128}})
        for (int parameter : kRebuildingParameters)
            b->Args({channels, block, parameter});
}
BENCHMARK(BM_RealtimeSteppedParameter)
    ->Apply(steppedParameterArgs)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A playing host that stalls once a second (one callback comes `stall` ms late) and then catches up with
// blocks back to back until it is on its schedule again, as hosts do after a hiccup; four parameters that
// rebuild (RoomSize, ReverbTime, ERLevel, PostLSGain) change before every block; {8,8}, blocks of 512, 5 s,
// 4 stalls. A catch-up taken for an export moves the rebuilds onto the audio thread, whose blocks then take
// longer than their duration, so the host falls further behind. Counters: late_blocks, blocks that end more
// than a period after their schedule (a stall makes about stall / period of them at best); slow_blocks,
// blocks whose wall time exceeds their duration; behind_ms, the longest time from a stall until the host is
// back on its schedule (the stall itself at best).
void BM_RealtimeCatchUp(benchmark::State& state)
{
    const auto stall = std::chrono::milliseconds(state.range(0));
    constexpr int channels = 8;
    constexpr int n = 512;
    const double duration = n / kSampleRate;
    LoadedPlugin loaded = load(state, channels, n);
    if (loaded.effect == nullptr)
        return;
    const ScopedRealtimePriority priority;
    using kelm::audio::Reverberation;
    constexpr int automated[] = {Reverberation::RoomSize, Reverberation::ReverbTime, Reverberation::ERLevel,
                                 Reverberation::PostLSGain};
    long late = 0;
    long slow = 0;
    double behind = 0.0;
    for (auto _ : state)
    {
        const int blocks = static_cast<int>(5.0 * kSampleRate) / n;
        const int perStall = static_cast<int>(kSampleRate) / n;
        const auto start = Clock::now();
        // The time of the last stall while the host has not caught up with it (none: the epoch).
        Clock::time_point stalledAt{};
        for (int block = 0; block < blocks; ++block)
        {
            const auto due = start + blockDuration(block * n, kSampleRate);
            if (block % perStall == perStall / 2)
            {
                stalledAt = due;
                std::this_thread::sleep_until(due + stall);
            }
            else
                std::this_thread::sleep_until(due);
            if (stalledAt != Clock::time_point{} && Clock::now() <= due + std::chrono::milliseconds(1))
            {
                behind = std::max(behind, seconds(Clock::now() - stalledAt));
                stalledAt = {};
            }
            for (std::size_t p = 0; p < std::size(automated); ++p)
                loaded.setParameter(
                    automated[p], 0.2f + 0.015f * static_cast<float>((block + 7 * static_cast<int>(p)) % 40));
            const auto blockStart = Clock::now();
            loaded.processNoise(n);
            const auto blockEnd = Clock::now();
            slow += seconds(blockEnd - blockStart) > duration ? 1 : 0;
            late += blockEnd > due + blockDuration(2 * n, kSampleRate) ? 1 : 0;
        }
        if (stalledAt != Clock::time_point{})
            behind = std::max(behind, seconds(Clock::now() - stalledAt));
    }
    loaded.plugin->releaseResources();
    state.counters["late_blocks"] = static_cast<double>(late);
    state.counters["slow_blocks"] = static_cast<double>(slow);
    state.counters["behind_ms"] = 1e3 * behind;
}
BENCHMARK(BM_RealtimeCatchUp)
    ->Arg(150)
    ->Arg(300)
    ->ArgName("stall_ms")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The engine as the plug-in drives it in real time: blocks of noise, rebuilds on a worker that each change
// wakes. The worker's job also tells whether an update runs: between taking the marks of the changes it
// builds and staging what it built, an update leaves nothing dirty and nothing switching, so the engine's
// queries alone would call a rebuild under way settled.
class RealtimeEngine
{
  public:
    // The room at `roomSize` (%) when given (built by prepare), else at its default; the stream has run one
    // block.
    RealtimeEngine(int channels, double rate, int n, std::optional<float> roomSize)
        : rate(rate), input(channels, n)
    {
        reverb.blockSize = n;
        reverb.setRealtime(true);
        if (roomSize.has_value())
            reverb.setParameter(kelm::audio::Reverberation::RoomSize, *roomSize, false);
        reverb.prepare(kelm::audio::ChannelConfiguration(channels, rate),
                       kelm::audio::ChannelConfiguration(channels, rate));
        processNoise();
        worker.start();
    }
    ~RealtimeEngine()
    {
        reverb.stopUpdating();
        worker.stop();
    }
    RealtimeEngine(const RealtimeEngine&) = delete;
    RealtimeEngine& operator=(const RealtimeEngine&) = delete;

    void set(int index, float value)
    {
        reverb.setParameter(index, value, false);
        worker.wake();
    }
    void processNoise()
    {
        for (int ch = 0; ch < input.numChannels; ++ch)
            vp_random_gauss_f32(input[ch], input.numSamples, 0.0f, 0.1f, &seed);
        benchmark::DoNotOptimize(reverb.process(input));
    }
    int handOvers() const { return reverb.getResponseHandOvers(); }
    // Every change is in force and faded in. In this order: marks are taken only inside an update, and only
    // process (this thread) takes a staged set or ends a fade.
    bool settled()
    {
        return !reverb.isEarlyDirty() && !reverb.isPostEqDirty() && !updating.load() &&
               !reverb.isSwitchingResponses();
    }
    Clock::duration block() const { return blockDuration(input.numSamples, rate); }

  private:
    double rate;
    kelm::audio::Reverberation reverb;
    std::atomic<bool> updating{false};
    kelm::audio::RebuildWorker worker{[this]
                                      {
                                          updating.store(true);
                                          reverb.update();
                                          updating.store(false);
                                      }};
    kelm::audio::Signal<float> input;
    int seed = 7;
};

// From a change of a parameter that rebuilds responses to the block that starts fading them in (the first
// hand-over), with the engine driven as the plug-in drives it (worker, blocks at real time's pace). Each
// change alternates between two values and starts from rest: the blocks go on until every part the change
// rebuilt is in force and faded in (at most 5 s; a change whose hand-over never came counts in `missed`,
// not in the times). Counters in ms.
void changeToSound(benchmark::State& state, int channels, double rate, int n, int parameter,
                   std::array<float, 2> values, std::optional<float> roomSize)
{
    RealtimeEngine engine(channels, rate, n, roomSize);
    double total = 0.0;
    double worst = 0.0;
    long changes = 0;
    long missed = 0;
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        const int before = engine.handOvers();
        const auto start = Clock::now();
        engine.set(parameter, values[static_cast<std::size_t>(changes % 2)]);
        auto deadline = start;
        double taken = -1.0;
        while (Clock::now() - start < std::chrono::seconds(5))
        {
            engine.processNoise();
            if (taken < 0.0 && engine.handOvers() != before)
                taken = seconds(Clock::now() - start);
            if (taken >= 0.0 && engine.settled())
                break;
            deadline += engine.block();
            std::this_thread::sleep_until(deadline);
        }
        ++changes;
        if (taken < 0.0)
        {
            ++missed;
            continue;
        }
        total += taken;
        worst = std::max(worst, taken);
    }
    state.counters["mean_ms"] = 1e3 * total / static_cast<double>(std::max(changes - missed, 1L));
    state.counters["worst_ms"] = 1e3 * worst;
    state.counters["missed"] = static_cast<double>(missed);
}

// At 48 kHz, blocks of 64, the room at its default, each change between the parameter's extremes.
void BM_RealtimeChangeToSound(benchmark::State& state)
{
    const int parameter = static_cast<int>(state.range(1));
    const kelm::audio::ParameterRow& row =
        kelm::audio::Reverberation::rows[static_cast<std::size_t>(parameter)];
    changeToSound(state, static_cast<int>(state.range(0)), kSampleRate, 64, parameter,
                  {row.maximum, row.minimum}, std::nullopt);
}
BENCHMARK(BM_RealtimeChangeToSound)
    ->ArgsProduct({{2, 8},
                   {kelm::audio::Reverberation::ReverbTime, kelm::audio::Reverberation::RoomSize,
                    kelm::audio::Reverberation::ERLevel, kelm::audio::Reverberation::ERType,
                    kelm::audio::Reverberation::PostLSGain}})
    ->ArgNames({"ch", "param"})
    ->Iterations(6)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same in the largest room, where the responses and lines are longest: blocks of 64 at 48 kHz and of 256
// at 192 kHz. RoomSize itself moves between a smaller room and the largest.
void BM_RealtimeChangeToSoundLargestRoom(benchmark::State& state)
{
    using kelm::audio::Reverberation;
    const double rate = static_cast<double>(state.range(1));
    const int parameter = static_cast<int>(state.range(2));
    const kelm::audio::ParameterRow& row = Reverberation::rows[static_cast<std::size_t>(parameter)];
    const kelm::audio::ParameterRow& room = Reverberation::rows[Reverberation::RoomSize];
    const bool stepsRoom = parameter == Reverberation::RoomSize;
    changeToSound(state, static_cast<int>(state.range(0)), rate, rate > 96000.0 ? 256 : 64, parameter,
                  stepsRoom ? std::array<float, 2>{0.5f * room.maximum, room.maximum}
                            : std::array<float, 2>{row.maximum, row.minimum},
                  room.maximum);
}
void largestRoomArgs(benchmark::internal::Benchmark* b)
{
    using kelm::audio::Reverberation;
    b->ArgNames({"ch", "rate", "param"});
    for (const auto& [channels, rate] : {std::pair{8, 48000}, std::pair{8, 192000}, std::pair{2, 48000}})
        for (int parameter : {Reverberation::ReverbTime, Reverberation::ERLevel, Reverberation::ERType,
                              Reverberation::PostLSGain, Reverberation::RoomSize})
            b->Args({channels, rate, parameter});
}
BENCHMARK(BM_RealtimeChangeToSoundLargestRoom)
    ->Apply(largestRoomArgs)
    ->Iterations(6)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Whether the sound follows a parameter that changes every block (a host's automation curve): blocks at real
// time's pace for 3 s (64 samples at 48 kHz, 256 at 192 kHz), the parameter set before each block to the next
// of a few values, then 2 s without changes (longer while the last change is not in force yet, up to 10 s),
// the largest room unless RoomSize is the parameter. The worker rebuilds from the newest values each time it
// runs; if each change made it start over, nothing would ever reach the sound. The audio thread runs at a
// real-time priority, as a host's does. Counters: hand-overs of rebuilt early-reflection and post-equaliser
// sets during the automation (the network's own hand-overs of a new room are not among them: the engine
// does not expose them), the longest time without one during the automation (from its start to the first
// included; the whole automation when none came), and final_ms from the last change until every part is in
// force and faded in (-1 when that did not happen within 10 s).
void BM_RealtimeAutomationFollows(benchmark::State& state)
{
    using kelm::audio::Reverberation;
    const int channels = static_cast<int>(state.range(0));
    const double rate = static_cast<double>(state.range(1));
    const int parameter = static_cast<int>(state.range(2));
    const int n = rate > 96000.0 ? 256 : 64;
    const bool automatesRoom = parameter == Reverberation::RoomSize;
    const std::vector<float> values = automatesRoom ? std::vector<float>{40.0f, 60.0f, 80.0f, 100.0f}
                                                    : std::vector<float>{1.0f, 4.0f, 7.0f, 10.0f};
    RealtimeEngine engine(channels, rate, n,
                          automatesRoom
                              ? std::nullopt
                              : std::optional<float>{Reverberation::rows[Reverberation::RoomSize].maximum});
    const juce::ScopedNoDenormals noDenormals;
    const ScopedRealtimePriority priority;
    int handOvers = 0;
    double maxInterval = 0.0;
    double settledAfter = -1.0;
    for (auto _ : state)
    {
        const int automated = static_cast<int>(3.0 * rate) / n;
        const int quiet = static_cast<int>(2.0 * rate) / n;
        const auto start = Clock::now();
        auto deadline = start;
        auto lastHandOver = start;
        auto lastChange = start;
        int seen = engine.handOvers();
        for (int block = 0; block < automated; ++block)
        {
            lastChange = Clock::now();
            engine.set(parameter, values[static_cast<std::size_t>(block) % values.size()]);
            engine.processNoise();
            if (const int now = engine.handOvers(); now != seen)
            {
                const auto at = Clock::now();
                handOvers += now - seen;
                maxInterval = std::max(maxInterval, seconds(at - lastHandOver));
                lastHandOver = at;
                seen = now;
            }
            deadline += engine.block();
            std::this_thread::sleep_until(deadline);
        }
        if (handOvers == 0)
            maxInterval = seconds(Clock::now() - start);
        for (int block = 0;
             block < quiet || (settledAfter < 0.0 && Clock::now() - lastChange < std::chrono::seconds(10));
             ++block)
        {
            engine.processNoise();
            if (settledAfter < 0.0 && engine.settled())
                settledAfter = seconds(Clock::now() - lastChange);
            deadline += engine.block();
            std::this_thread::sleep_until(deadline);
        }
    }
    state.counters["handovers"] = handOvers;
    state.counters["max_interval_ms"] = 1e3 * maxInterval;
    state.counters["final_ms"] = settledAfter < 0.0 ? -1.0 : 1e3 * settledAfter;
}
BENCHMARK(BM_RealtimeAutomationFollows)
    ->ArgsProduct({{8},
                   {48000, 192000},
                   {kelm::audio::Reverberation::ERType, kelm::audio::Reverberation::RoomSize}})
    ->ArgNames({"ch", "rate", "param"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

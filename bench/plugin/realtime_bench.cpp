// The plug-in as a real-time host runs it (48 kHz, the module loaded through the headless host, rebuilds on
// the processor's worker): what a parameter change costs the thread that sets it, the worst block while one
// parameter is automated every block and the worker rebuilds meanwhile, a validator's parameter storm, and
// the time from a change to its sound. Pin the program to two cores (taskset -c 2,3): one for the audio
// thread, one for the worker.
#include "layout.h"
#include "plugin_loader.h"
#include "vst2_access.h"

#include "dsp/reverb/reverberation.h"
#include "dsp/signal/rebuild_worker.h"
#include "support/heap_counter.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <chrono>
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
    // A block of n samples of fresh noise through processBlock.
    void processNoise(int n)
    {
        buffer.setSize(buffer.getNumChannels(), n, false, false, true);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample(c, i, 0.1f * (2.0f * random.nextFloat() - 1.0f));
        plugin->processBlock(buffer, midi);
    }
};

LoadedPlugin load(benchmark::State& state, int channels, int blockSize)
{
    juce::String error;
    LoadedPlugin loaded;
    loaded.buffer.setSize(channels, blockSize);
    loaded.plugin = kelm::host::loadVst2Plugin(QUELLARIN_MODULE_PATH, kSampleRate, blockSize, error);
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
    // A change made before a stream's first block is built by that block (in force from its first sample);
    // the automation measured here runs on a stream that has started.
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

// From a change of a parameter that rebuilds responses to the block that starts fading them in, with the
// engine driven as the plug-in drives it (worker, blocks of 64 at real time's pace). Counter in ms.
void BM_RealtimeChangeToSound(benchmark::State& state)
{
    using kelm::audio::Reverberation;
    const int channels = static_cast<int>(state.range(0));
    const int parameter = static_cast<int>(state.range(1));
    constexpr int n = 64;
    Reverberation reverb;
    kelm::audio::RebuildWorker worker([&reverb] { reverb.update(); });
    reverb.blockSize = n;
    reverb.setRealtime(true);
    reverb.prepare(kelm::audio::ChannelConfiguration(channels, kSampleRate),
                   kelm::audio::ChannelConfiguration(channels, kSampleRate));
    worker.start();
    kelm::audio::Signal<float> input(channels, n);
    int seed = 7;
    const kelm::audio::ParameterRow& row = Reverberation::rows[static_cast<std::size_t>(parameter)];
    bool high = false;
    double total = 0.0;
    double worst = 0.0;
    long changes = 0;
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        high = !high;
        const int before = reverb.getResponseHandOvers();
        const auto start = Clock::now();
        reverb.setParameter(parameter, high ? row.maximum : row.minimum, false);
        worker.wake();
        // Blocks at real time's pace until the first new set fades in, then until every set of the change
        // has (the next change starts from rest).
        auto deadline = start;
        double taken = -1.0;
        while (Clock::now() - start < std::chrono::seconds(2))
        {
            for (int ch = 0; ch < channels; ++ch)
                vp_random_gauss_f32(input[ch], n, 0.0f, 0.1f, &seed);
            benchmark::DoNotOptimize(reverb.process(input));
            if (taken < 0.0 && reverb.getResponseHandOvers() != before)
                taken = seconds(Clock::now() - start);
            if (taken >= 0.0 && !reverb.isSwitchingResponses() && !reverb.isEarlyDirty() && !reverb.isPostEqDirty())
                break;
            deadline += std::chrono::nanoseconds(static_cast<long>(1e9 * n / kSampleRate));
            std::this_thread::sleep_until(deadline);
        }
        total += taken;
        worst = std::max(worst, taken);
        ++changes;
    }
    reverb.stopUpdating();
    worker.stop();
    state.counters["mean_ms"] = 1e3 * total / static_cast<double>(std::max(changes, 1L));
    state.counters["worst_ms"] = 1e3 * worst;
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

} // namespace

// The plug-in's processBlock through the headless host, as a fraction of real time at 48 kHz, beside the
// engine's own process on the same blocks (the difference is the plug-in layer and the wrapper).
//
// Counters: rt_fraction = processing time / audio time of the block (0.01 = 1 % of one core); heap_calls =
// allocations per processBlock on the calling thread (the host's side included).
#include "bench/first_blocks.h"
#include "layout.h"
#include "plugin_loader.h"
#include "vst2_access.h"

#include "dsp/reverb/reverberation.h"
#include "support/heap_counter.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{

constexpr double kSampleRate = 48000.0;

juce::AudioBuffer<float> noiseBlock(int channels, int samples)
{
    juce::AudioBuffer<float> audio(channels, samples);
    juce::Random random(42);
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < samples; ++n)
            audio.setSample(c, n, 0.25f * (2.0f * random.nextFloat() - 1.0f));
    return audio;
}

void setRealTimeCounter(benchmark::State& state, int blockSize)
{
    state.counters["rt_fraction"] =
        benchmark::Counter(static_cast<double>(blockSize) / kSampleRate,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The module for `channels` in and out at `rate`, blocks of n, with RoomSize at its largest, prepared; null
// (the benchmark skipped) when it cannot be loaded or refuses the layout.
std::unique_ptr<juce::AudioPluginInstance> loadLargestRoom(benchmark::State& state, int channels, double rate, int n)
{
    juce::String error;
    auto plugin = kelm::host::loadVst2Plugin(QUELLARIN_MODULE_PATH, rate, n, error);
    if (plugin == nullptr || !kelm::host::negotiateLayout(*plugin, channels, channels).applied)
    {
        state.SkipWithError(plugin == nullptr ? error.toRawUTF8() : "layout refused");
        return nullptr;
    }
    Vst2::AEffect* effect = kelm::host::effectOf(*plugin);
    effect->setParameter(effect, 7, 1.0f);
    plugin->prepareToPlay(rate, n);
    return plugin;
}

void BM_PluginProcessBlock(benchmark::State& state)
{
    const int inputs = static_cast<int>(state.range(0));
    const int outputs = static_cast<int>(state.range(1));
    const int blockSize = static_cast<int>(state.range(2));

    juce::String error;
    auto plugin = kelm::host::loadVst2Plugin(QUELLARIN_MODULE_PATH, kSampleRate, blockSize, error);
    if (plugin == nullptr || !kelm::host::negotiateLayout(*plugin, inputs, outputs).applied)
    {
        state.SkipWithError(plugin == nullptr ? error.toRawUTF8() : "layout refused");
        return;
    }
    plugin->prepareToPlay(kSampleRate, blockSize);
    const auto input = noiseBlock(inputs, blockSize);
    juce::AudioBuffer<float> buffer(std::max(inputs, outputs), blockSize);
    juce::MidiBuffer midi;
    long blocks = 0;
    const long allocationsBefore = kelm::testsupport::heapCallsOnThisThread().allocations;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int c = 0; c < inputs; ++c)
            buffer.copyFrom(c, 0, input, c, 0, blockSize);
        state.ResumeTiming();
        plugin->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        ++blocks;
    }
    const long allocations = kelm::testsupport::heapCallsOnThisThread().allocations - allocationsBefore;
    plugin->releaseResources();
    setRealTimeCounter(state, blockSize);
    state.counters["heap_calls"] =
        static_cast<double>(allocations) / static_cast<double>(std::max(blocks, 1L));
}

void BM_EngineProcess(benchmark::State& state)
{
    const int inputs = static_cast<int>(state.range(0));
    const int outputs = static_cast<int>(state.range(1));
    const int blockSize = static_cast<int>(state.range(2));

    kelm::audio::Reverberation engine;
    engine.blockSize = blockSize;
    engine.prepare(kelm::audio::ChannelConfiguration(inputs, kSampleRate),
                   kelm::audio::ChannelConfiguration(outputs, kSampleRate));
    engine.reset();
    const auto noise = noiseBlock(inputs, blockSize);
    kelm::audio::Signal<float> input(inputs, blockSize);
    for (int c = 0; c < inputs; ++c)
        std::copy_n(noise.getReadPointer(c), blockSize, input[c]);
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        auto output = engine.process(input);
        benchmark::DoNotOptimize(output);
    }
    setRealTimeCounter(state, blockSize);
}

// The first blocks after a resume (a host's suspend and resume: effMainsChanged off, then on, which prepares
// the processor again) against a steady block, through the module's processReplacing, prepared for blocks of
// 512 and given blocks of `block` samples (a host that announces its longest block and runs shorter ones).
// Each iteration resumes, times the first and second block, runs 62 more and times one of them; the
// counters are medians over the iterations in microseconds, and the dearest first block.
void BM_PluginFirstBlockAfterResume(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    constexpr int blockSize = 512;
    juce::String error;
    auto plugin = kelm::host::loadVst2Plugin(QUELLARIN_MODULE_PATH, kSampleRate, blockSize, error);
    if (plugin == nullptr || !kelm::host::negotiateLayout(*plugin, channels, channels).applied)
    {
        state.SkipWithError(plugin == nullptr ? error.toRawUTF8() : "layout refused");
        return;
    }
    plugin->prepareToPlay(kSampleRate, blockSize);
    Vst2::AEffect* effect = kelm::host::effectOf(*plugin);
    const auto input = noiseBlock(channels, blockSize);
    std::vector<std::vector<float>> inputs(static_cast<size_t>(effect->numInputs),
                                           std::vector<float>(blockSize));
    std::vector<std::vector<float>> outputs(static_cast<size_t>(effect->numOutputs),
                                            std::vector<float>(blockSize));
    std::vector<float*> inputPointers, outputPointers;
    for (int c = 0; c < effect->numInputs; ++c)
    {
        if (c < channels)
            std::copy_n(input.getReadPointer(c), blockSize, inputs[static_cast<size_t>(c)].data());
        inputPointers.push_back(inputs[static_cast<size_t>(c)].data());
    }
    for (auto& channel : outputs)
        outputPointers.push_back(channel.data());
    const auto timed = [&]
    {
        const auto t0 = std::chrono::steady_clock::now();
        effect->processReplacing(effect, inputPointers.data(), outputPointers.data(), n);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (int warm = 0; warm < 64; ++warm)
        timed();
    kelm::bench::FirstBlockTimes times;
    for (auto _ : state)
    {
        kelm::host::dispatch(*effect, Vst2::effMainsChanged, 0, 0);
        kelm::host::dispatch(*effect, Vst2::effMainsChanged, 0, 1);
        times.first.push_back(timed());
        times.second.push_back(timed());
        for (int block = 2; block < 63; ++block)
            timed();
        times.steady.push_back(timed());
    }
    kelm::host::dispatch(*effect, Vst2::effMainsChanged, 0, 0);
    kelm::bench::reportFirstBlocks(state, times);
}
BENCHMARK(BM_PluginFirstBlockAfterResume)
    ->ArgsProduct({{2, 8}, {512, 64}})
    ->ArgNames({"ch", "block"})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// The first blocks of a freshly loaded instance (largest room), through processReplacing at `rate`, blocks of
// `block` samples, one second of them: thread CPU and the calling thread's page faults of the first block, of
// the dearest block after it, and the median block (microseconds; faults as counts). A first block that costs
// more than a steady one, or faults, touches memory prepare left untouched.
void BM_PluginFirstBlockOfAFreshInstance(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const double rate = static_cast<double>(state.range(1));
    const int n = static_cast<int>(state.range(2));
    const auto threadCpu = []
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    };
    const auto threadFaults = []
    {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
    };
    std::vector<double> first, firstFaults, worstLater, worstLaterFaults, steady;
    for (auto _ : state)
    {
        auto plugin = loadLargestRoom(state, channels, rate, n);
        if (plugin == nullptr)
            return;
        Vst2::AEffect* effect = kelm::host::effectOf(*plugin);
        const auto input = noiseBlock(channels, n);
        std::vector<std::vector<float>> inputs(static_cast<size_t>(effect->numInputs), std::vector<float>(n));
        std::vector<std::vector<float>> outputs(static_cast<size_t>(effect->numOutputs), std::vector<float>(n));
        std::vector<float*> inputPointers, outputPointers;
        for (int c = 0; c < effect->numInputs; ++c)
        {
            if (c < channels)
                std::copy_n(input.getReadPointer(c), n, inputs[static_cast<size_t>(c)].data());
            inputPointers.push_back(inputs[static_cast<size_t>(c)].data());
        }
        for (auto& channel : outputs)
            outputPointers.push_back(channel.data());
        std::vector<double> cpu, faults;
        const int blocks = static_cast<int>(rate) / n;
        for (int b = 0; b < blocks; ++b)
        {
            const double c0 = threadCpu();
            const double f0 = threadFaults();
            effect->processReplacing(effect, inputPointers.data(), outputPointers.data(), n);
            cpu.push_back(threadCpu() - c0);
            faults.push_back(threadFaults() - f0);
            // At about real time's pace, as a playing host calls it.
            std::this_thread::sleep_for(std::chrono::duration<double>(0.5 * n / rate));
        }
        plugin->releaseResources();
        first.push_back(cpu[0]);
        firstFaults.push_back(faults[0]);
        worstLater.push_back(*std::max_element(cpu.begin() + 1, cpu.end()));
        worstLaterFaults.push_back(*std::max_element(faults.begin() + 1, faults.end()));
        std::sort(cpu.begin(), cpu.end());
        steady.push_back(cpu[cpu.size() / 2]);
    }
    const auto median = [](std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["first_us"] = 1e6 * median(first);
    state.counters["first_faults"] = median(firstFaults);
    state.counters["worst_later_us"] = 1e6 * median(worstLater);
    state.counters["worst_later_faults"] = median(worstLaterFaults);
    state.counters["steady_us"] = 1e6 * median(steady);
}
// A suspend (effMainsChanged(0), as a host stops its stream or ends an export) a few milliseconds after a
// change that rebuilds the early reflections, while the worker builds it, and the resume (prepare) after it:
// {8,8}, largest room, blocks of 64 at 48 kHz. Counters in milliseconds of wall time: the worst and median
// suspend, the median prepare.
void BM_PluginSuspendAfterChange(benchmark::State& state)
{
    constexpr int n = 64;
    constexpr int channels = 8;
    auto plugin = loadLargestRoom(state, channels, kSampleRate, n);
    if (plugin == nullptr)
        return;
    Vst2::AEffect* effect = kelm::host::effectOf(*plugin);
    auto audio = noiseBlock(channels, n);
    juce::MidiBuffer midi;
    const auto play = [&](int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            plugin->processBlock(audio, midi);
            std::this_thread::sleep_for(std::chrono::microseconds(1333));
        }
    };
    using Clock = std::chrono::steady_clock;
    const auto millis = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    play(20);
    std::vector<double> suspends, prepares;
    int type = 0;
    for (auto _ : state)
    {
        type = (type + 1) % 10;
        effect->setParameter(effect, 12, static_cast<float>(type) / 10.0f);
        play(4);
        const auto t0 = Clock::now();
        plugin->releaseResources();
        const auto t1 = Clock::now();
        plugin->prepareToPlay(kSampleRate, n);
        const auto t2 = Clock::now();
        suspends.push_back(millis(t1 - t0));
        prepares.push_back(millis(t2 - t1));
        play(20);
    }
    plugin->releaseResources();
    std::sort(suspends.begin(), suspends.end());
    std::sort(prepares.begin(), prepares.end());
    state.counters["suspend_worst_ms"] = suspends.empty() ? 0.0 : suspends.back();
    state.counters["suspend_median_ms"] = suspends.empty() ? 0.0 : suspends[suspends.size() / 2];
    state.counters["prepare_median_ms"] = prepares.empty() ? 0.0 : prepares[prepares.size() / 2];
}
BENCHMARK(BM_PluginSuspendAfterChange)->Iterations(12)->UseRealTime()->Unit(benchmark::kMillisecond);

// The heap in use (malloc's arenas and its mapped blocks) by an instance {8,8} at the largest room: after a
// second of playing (steady), at its peak while ERType and RoomSize are automated every block for three
// seconds at real time's pace, and two seconds after the automation stopped. Megabytes, the host's own
// share included (small beside the engine's).
void BM_PluginMemoryWhileAutomating(benchmark::State& state)
{
    constexpr int channels = 8;
    const double rate = static_cast<double>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const auto heapMegabytes = []
    {
        const struct mallinfo2 info = mallinfo2();
        return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
    };
    double steady = 0.0, peak = 0.0, after = 0.0;
    for (auto _ : state)
    {
        const double before = heapMegabytes();
        auto plugin = loadLargestRoom(state, channels, rate, n);
        if (plugin == nullptr)
            return;
        Vst2::AEffect* effect = kelm::host::effectOf(*plugin);
        auto audio = noiseBlock(channels, n);
        juce::MidiBuffer midi;
        auto deadline = std::chrono::steady_clock::now();
        int block = 0;
        const auto play = [&](double seconds, bool automate)
        {
            const int blocks = static_cast<int>(seconds * rate / n);
            for (int b = 0; b < blocks; ++b, ++block)
            {
                if (automate)
                {
                    effect->setParameter(effect, 12, static_cast<float>(block % 11) / 10.0f);
                    effect->setParameter(effect, 7, 0.6f + 0.4f * static_cast<float>(block % 5) / 4.0f);
                }
                plugin->processBlock(audio, midi);
                peak = std::max(peak, heapMegabytes() - before);
                deadline += std::chrono::nanoseconds(static_cast<long>(1e9 * n / rate));
                std::this_thread::sleep_until(deadline);
            }
        };
        play(1.0, false);
        steady = heapMegabytes() - before;
        peak = steady;
        play(3.0, true);
        effect->setParameter(effect, 7, 1.0f);
        play(2.0, false);
        after = heapMegabytes() - before;
        plugin->releaseResources();
    }
    state.counters["steady_mb"] = steady;
    state.counters["automating_peak_mb"] = peak;
    state.counters["after_mb"] = after;
}
BENCHMARK(BM_PluginMemoryWhileAutomating)
    ->Args({48000, 64})
    ->Args({192000, 512})
    ->ArgNames({"rate", "block"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

BENCHMARK(BM_PluginFirstBlockOfAFreshInstance)
    ->Args({8, 48000, 64})
    ->Args({2, 48000, 128})
    ->Args({8, 192000, 512})
    ->ArgNames({"ch", "rate", "block"})
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void layouts(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"in", "out", "block"});
    for (const auto& [in, out] : {std::pair{2, 2}, {6, 6}, {8, 8}})
        b->Args({in, out, 512});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_PluginProcessBlock)->Apply(layouts);
BENCHMARK(BM_EngineProcess)->Apply(layouts);

} // namespace

int main(int argc, char** argv)
{
    // The host's message thread is this one, as in kqhost.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

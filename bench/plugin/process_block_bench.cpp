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
        juce::String error;
        auto plugin = kelm::host::loadVst2Plugin(QUELLARIN_MODULE_PATH, rate, n, error);
        if (plugin == nullptr || !kelm::host::negotiateLayout(*plugin, channels, channels).applied)
        {
            state.SkipWithError(plugin == nullptr ? error.toRawUTF8() : "layout refused");
            return;
        }
        Vst2::AEffect* effect = kelm::host::effectOf(*plugin);
        effect->setParameter(effect, 7, 1.0f);
        plugin->prepareToPlay(rate, n);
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

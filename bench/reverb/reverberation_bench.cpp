// The reverberation processor at 48 kHz: process time as a fraction of real time per layout, block length and
// setting (defaults, and the most expensive: "Digital 2 (long)", RoomSize 100, full modulation), the worst
// block, heap calls per block (C++ heap and the primitives' allocator) in steady state, the rebuild and
// prepare times, and a storm of parameter changes from two threads.
#include "bench/first_blocks.h"
#include "bench/heap_counting.h"
#include "dsp/reverb/reverberation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

namespace kelm::audio
{
namespace
{

constexpr double rate = 48000.0;
// A multiple of every convolver partition's frame period: the longest responses (about 1.4 s) have no
// partition above 32768 samples.
constexpr int phasePeriodSamples = 1 << 16;

using kelm::bench::heapAllocations;
using kelm::bench::setUpProcess;

void setExpensive(Reverberation& reverb)
{
    reverb.setParameter(Reverberation::ERType, 9.0f, false);
    reverb.setParameter(Reverberation::RoomSize, 100.0f, false);
    reverb.setParameter(Reverberation::ModulationDepth, 100.0f, false);
    reverb.setParameter(Reverberation::ModulationRate, 0.1f, false);
    reverb.update();
}

void prepareFor(Reverberation& reverb, int inputs, int outputs, int blockSize, bool expensive)
{
    reverb.blockSize = blockSize;
    reverb.prepare(ChannelConfiguration(inputs, rate), ChannelConfiguration(outputs, rate));
    if (expensive)
        setExpensive(reverb);
}

// Gaussian noise at -20 dB on every channel, the same on every run.
Signal<float> noiseInput(int channels, int n)
{
    Signal<float> in(channels, n);
    int seed = 1;
    for (int ch = 0; ch < channels; ++ch)
        vp_random_gauss_f32(in[ch], n, 0.0f, 0.1f, &seed);
    return in;
}

void BM_ReverberationProcess(benchmark::State& state)
{
    const int inputs = static_cast<int>(state.range(0));
    const int outputs = static_cast<int>(state.range(1));
    const int n = static_cast<int>(state.range(2));
    const bool expensive = state.range(3) != 0;
    setUpProcess();
    Reverberation reverb;
    prepareFor(reverb, inputs, outputs, n, expensive);
    const Signal<float> in = noiseInput(inputs, n);
    for (int warm = 0; warm < 64; ++warm)
        benchmark::DoNotOptimize(reverb.process(in));

    // The convolvers' work repeats with the period of their largest partition, so the cost of a block depends
    // on its phase in that period. The fastest run of each phase is its cost without interference from other
    // processes; the worst of those is the worst block, which a shared machine's preemptions cannot inflate.
    // The raw worst block is reported beside it.
    const int phases = std::max(1, phasePeriodSamples / n);
    std::vector<double> phaseBest(static_cast<std::size_t>(phases), std::numeric_limits<double>::infinity());
    double worst = 0.0;
    long blocks = 0;
    const long callsBefore = heapAllocations();
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        Signal<float> out = reverb.process(in);
        benchmark::DoNotOptimize(out);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        worst = std::max(worst, seconds);
        double& best = phaseBest[static_cast<std::size_t>(blocks % phases)];
        best = std::min(best, seconds);
        ++blocks;
    }
    double worstPhase = 0.0;
    for (double best : phaseBest)
        if (best < std::numeric_limits<double>::infinity())
            worstPhase = std::max(worstPhase, best);
    const double blockSeconds = n / rate;
    state.counters["rt_fraction"] =
        benchmark::Counter(static_cast<double>(blocks) * blockSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["worst_block_rt"] = worstPhase / blockSeconds;
    state.counters["worst_block_raw_rt"] = worst / blockSeconds;
    state.counters["periods"] = static_cast<double>(blocks) / phases;
    state.counters["heap_calls"] =
        static_cast<double>(heapAllocations() - callsBefore) / static_cast<double>(blocks);
}

void processArguments(benchmark::internal::Benchmark* b)
{
    const int layouts[][2] = {{2, 2}, {1, 2}, {6, 6}, {8, 8}};
    for (int expensive : {0, 1})
        for (const auto& layout : layouts)
            for (int n : {64, 256, 512, 1024})
                b->Args({layout[0], layout[1], n, expensive});
    b->ArgNames({"in", "out", "block", "expensive"});
}
BENCHMARK(BM_ReverberationProcess)->Apply(processArguments)->MinTime(2.0)->Unit(benchmark::kMicrosecond);

// Block lengths that vary, in turn: "automation" is a host that cuts its 1024-sample blocks at an automation
// event in every block (1024, 768, 256: the convolvers re-partition once, to 256, whose multiples the others
// are, and then keep their layout); "alternating" is 512 and 384, each selecting another layout, so every
// block re-partitions both convolvers from the kept input and the worst block is such a re-partition.
void BM_ReverberationSplitBlocks(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const bool expensive = state.range(1) != 0;
    const std::vector<int> lengths =
        state.range(2) == 0 ? std::vector<int>{1024, 768, 256} : std::vector<int>{512, 384};
    setUpProcess();
    Reverberation reverb;
    prepareFor(reverb, channels, channels, 1024, expensive);
    const Signal<float> in = noiseInput(channels, 1024);
    std::vector<Signal<float>> blocks;
    for (int n : lengths)
        blocks.push_back(in.getSamples(0, n));
    for (int warm = 0; warm < 30; ++warm)
        benchmark::DoNotOptimize(reverb.process(blocks[static_cast<std::size_t>(warm) % blocks.size()]));

    double worst = 0.0;
    long samples = 0;
    std::size_t next = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        Signal<float> out = reverb.process(blocks[next]);
        benchmark::DoNotOptimize(out);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        worst = std::max(worst, seconds * rate / lengths[next]);
        samples += lengths[next];
        next = (next + 1) % blocks.size();
    }
    state.counters["rt_fraction"] = benchmark::Counter(
        static_cast<double>(samples) / rate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["worst_block_rt"] = worst;
}
BENCHMARK(BM_ReverberationSplitBlocks)
    ->ArgsProduct({{2, 8}, {0, 1}, {0, 1}})
    ->ArgNames({"ch", "expensive", "alternating"})
    ->Unit(benchmark::kMicrosecond);

// Block lengths within the prepared maximum of 512, as a host that cuts its blocks at automation points
// gives them: 0 constant blocks of 512 (the steady block), 1 512, 384, 128 in turn, 2 random lengths from 1
// to 512, 3 constant blocks of 64. Each iteration renders the same 2 s of noise through a new processor
// (prepared, then 64 blocks of 512 so that every part runs); each block's cost is the fastest over the
// iterations (which a shared machine's preemptions cannot inflate), and worst_block_us is the dearest of
// those, mean_block_us their mean.
void BM_ReverberationCutBlocks(benchmark::State& state)
{
    constexpr int maxBlock = 512;
    constexpr int total = 3 * (1 << 15); // whole cycles of 512, 384, 128
    const int channels = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const bool expensive = state.range(2) != 0;
    setUpProcess();
    std::vector<int> lengths;
    uint32_t random = 11;
    for (int done = 0, i = 0; done < total; ++i)
    {
        int n = maxBlock;
        if (kind == 1)
            n = std::array<int, 3>{512, 384, 128}[static_cast<std::size_t>(i) % 3];
        else if (kind == 3)
            n = 64;
        else if (kind == 2)
        {
            random = random * 1664525u + 1013904223u;
            n = 1 + static_cast<int>((random >> 8) % maxBlock);
        }
        lengths.push_back(std::min(n, total - done));
        done += lengths.back();
    }
    const Signal<float> warmInput = noiseInput(channels, maxBlock);
    const Signal<float> source = noiseInput(channels, total);
    std::vector<Signal<float>> blocks;
    for (int start = 0; const int n : lengths)
    {
        blocks.push_back(source.getSamples(start, n));
        start += n;
    }
    std::vector<double> best(blocks.size(), std::numeric_limits<double>::infinity());
    long calls = 0;
    for (auto _ : state)
    {
        Reverberation reverb;
        prepareFor(reverb, channels, channels, maxBlock, expensive);
        for (int warm = 0; warm < 64; ++warm)
            benchmark::DoNotOptimize(reverb.process(warmInput));
        const long before = heapAllocations();
        for (std::size_t i = 0; i < blocks.size(); ++i)
        {
            const auto t0 = std::chrono::steady_clock::now();
            Signal<float> out = reverb.process(blocks[i]);
            benchmark::DoNotOptimize(out);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            best[i] = std::min(best[i], seconds);
        }
        calls += heapAllocations() - before;
    }
    double worst = 0.0;
    double sum = 0.0;
    for (double seconds : best)
    {
        worst = std::max(worst, seconds);
        sum += seconds;
    }
    state.counters["worst_block_us"] = worst * 1e6;
    state.counters["mean_block_us"] = sum / static_cast<double>(best.size()) * 1e6;
    state.counters["rt_fraction"] = sum / (total / rate);
    state.counters["heap_calls_per_block"] =
        static_cast<double>(calls) / static_cast<double>(state.iterations() * blocks.size());
}
BENCHMARK(BM_ReverberationCutBlocks)
    ->ArgsProduct({{2, 8}, {0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"ch", "lengths", "expensive"})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// The first blocks after a prepare, as a host's resume gives them (the processor has run before: the same
// object is prepared again at the same configuration), against a steady block: each iteration prepares,
// times the first and second block of 512, then runs 62 more and times one of them. Reported as the median
// over the iterations (first_block_us, second_block_us, steady_block_us) and the dearest first block.
void BM_ReverberationFirstBlock(benchmark::State& state)
{
    constexpr int n = 512;
    const int channels = static_cast<int>(state.range(0));
    const bool expensive = state.range(1) != 0;
    setUpProcess();
    const Signal<float> in = noiseInput(channels, n);
    Reverberation reverb;
    prepareFor(reverb, channels, channels, n, expensive);
    for (int warm = 0; warm < 64; ++warm)
        benchmark::DoNotOptimize(reverb.process(in));
    const auto timed = [&]
    {
        const auto t0 = std::chrono::steady_clock::now();
        Signal<float> out = reverb.process(in);
        benchmark::DoNotOptimize(out);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    kelm::bench::FirstBlockTimes times;
    for (auto _ : state)
    {
        reverb.prepare(ChannelConfiguration(channels, rate), ChannelConfiguration(channels, rate));
        times.first.push_back(timed());
        times.second.push_back(timed());
        for (int block = 2; block < 63; ++block)
            benchmark::DoNotOptimize(reverb.process(in));
        times.steady.push_back(timed());
    }
    kelm::bench::reportFirstBlocks(state, times);
}
BENCHMARK(BM_ReverberationFirstBlock)
    ->ArgsProduct({{2, 8}, {0, 1}})
    ->ArgNames({"ch", "expensive"})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// Prepares of one layout: 0 at the sample rate the processor already has (hosts repeat prepares at every
// transport start), 1 alternating between 44.1 and 48 kHz, 2 at a sample rate no prepare has seen before in
// the process (a new rate every time: what the first prepare at a rate costs).
void BM_ReverberationPrepare(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int rates = static_cast<int>(state.range(1));
    setUpProcess();
    Reverberation reverb;
    reverb.blockSize = 512;
    static double unseen = 50000.0;
    bool other = false;
    for (auto _ : state)
    {
        double fs = rate;
        if (rates == 1)
            fs = other ? 44100.0 : rate;
        else if (rates == 2)
            fs = unseen += 1.0;
        other = !other;
        reverb.prepare(ChannelConfiguration(channels, fs), ChannelConfiguration(channels, fs));
    }
}
BENCHMARK(BM_ReverberationPrepare)
    ->ArgsProduct({{2, 8}, {0, 1, 2}})
    ->ArgNames({"ch", "rates"})
    ->Unit(benchmark::kMillisecond);

// setParameter with an immediate update, as a host automates without an editor, for a parameter whose change
// rebuilds: 0 ERLevel (early responses), 1 RoomSize (delay lines, then the early responses), 2 ERType (early
// responses of another model), 3 PostLSGain (early responses and the late post-equaliser filters). Each
// iteration moves the value between two settings.
void BM_ReverberationRebuild(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    static constexpr int indices[] = {Reverberation::ERLevel, Reverberation::RoomSize, Reverberation::ERType,
                                      Reverberation::PostLSGain};
    static constexpr float values[][2] = {{-10.0f, -20.0f}, {50.0f, 100.0f}, {2.0f, 9.0f}, {3.0f, -6.0f}};
    setUpProcess();
    Reverberation reverb;
    reverb.blockSize = 512;
    reverb.prepare(ChannelConfiguration(channels, rate), ChannelConfiguration(channels, rate));
    bool second = false;
    for (auto _ : state)
    {
        second = !second;
        reverb.setParameter(indices[kind], values[kind][second ? 1 : 0], true);
    }
}
BENCHMARK(BM_ReverberationRebuild)
    ->ArgsProduct({{2, 8}, {0, 1, 2, 3}})
    ->ArgNames({"ch", "kind"})
    ->Unit(benchmark::kMillisecond);

// The cost of a block while the parameters that glide (levels, spread, modulation, pre-delay) change before
// every block, beside steady blocks and blocks with both wet parts switched off. Block 64 at 48 kHz, noise in;
// rt_fraction as in BM_ReverberationProcess.
void BM_ReverberationGlides(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1)); // 0 steady, 1 changes every block, 2 wet parts off
    constexpr int n = 64;
    setUpProcess();
    Reverberation reverb;
    prepareFor(reverb, channels, channels, n, false);
    if (mode == 2)
    {
        reverb.setParameter(Reverberation::BypassER, 1.0f, true);
        reverb.setParameter(Reverberation::BypassLateReverb, 1.0f, true);
    }
    const Signal<float> in = noiseInput(channels, n);
    for (int warm = 0; warm < 64; ++warm)
        benchmark::DoNotOptimize(reverb.process(in));
    long blocks = 0;
    for (auto _ : state)
    {
        if (mode == 1)
        {
            const float t = static_cast<float>(blocks % 200) / 200.0f;
            reverb.setParameter(Reverberation::DryLevel, -20.0f * t, false);
            reverb.setParameter(Reverberation::ReverbLevel, -20.0f + 10.0f * t, false);
            reverb.setParameter(Reverberation::StereoSpread, 100.0f * t, false);
            reverb.setParameter(Reverberation::ModulationDepth, 10.0f + 90.0f * t, false);
            reverb.setParameter(Reverberation::PreDelay, 50.0f * t, false);
        }
        benchmark::DoNotOptimize(reverb.process(in));
        ++blocks;
    }
    state.counters["rt_fraction"] = benchmark::Counter(static_cast<double>(blocks) * n / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReverberationGlides)
    ->ArgsProduct({{2, 8}, {0, 1, 2}})
    ->ArgNames({"ch", "mode"})
    ->MinTime(1.0)
    ->Unit(benchmark::kMicrosecond);

// A validator's parameter thread-safety workload: before each of `blocks` blocks of 32 samples the audio
// thread sets every parameter to a random value, while a second thread sets every parameter to random
// values `blocks` times; every set updates at once (no editor). The time is the whole run's; the
// validator runs 500 blocks.
void BM_ParameterStorm(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int blocks = static_cast<int>(state.range(1));
    constexpr int n = 32;
    setUpProcess();
    const Signal<float> in = noiseInput(channels, n);
    auto setAll = [](Reverberation& reverb, uint32_t& random)
    {
        for (int index = 0; index < Reverberation::NumParameters; ++index)
        {
            float minimum = 0.0f;
            float maximum = 0.0f;
            reverb.getParameterRange(index, minimum, maximum);
            random = random * 1664525u + 1013904223u;
            const float u = static_cast<float>(random >> 8) / static_cast<float>(1u << 24);
            reverb.setParameter(index, minimum + (maximum - minimum) * u, true);
        }
    };
    for (auto _ : state)
    {
        Reverberation reverb;
        reverb.blockSize = n;
        reverb.prepare(ChannelConfiguration(channels, rate), ChannelConfiguration(channels, rate));
        std::thread other(
            [&]
            {
                uint32_t random = 2;
                for (int round = 0; round < blocks; ++round)
                    setAll(reverb, random);
            });
        uint32_t random = 1;
        for (int block = 0; block < blocks; ++block)
        {
            setAll(reverb, random);
            benchmark::DoNotOptimize(reverb.process(in));
        }
        other.join();
    }
}
BENCHMARK(BM_ParameterStorm)
    ->Args({2, 500})
    ->Args({8, 500})
    ->Args({8, 50})
    ->ArgNames({"ch", "blocks"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace
} // namespace kelm::audio

namespace kelm::audio
{
namespace
{

// What a change of the line filters costs the audio thread: the late network alone (4 reverb channels, as for
// 8 output channels, largest room, 48 kHz, blocks of 64), each iteration a change to the other of two designs
// (ReverbTime 1.5 s and 3 s, LowBoost as the argument says: 100 % runs no shelf, 150 % runs it) faded over
// 20 ms, then the blocks of that fade. Counters: a fade block's time and a steady block's time as a share of
// the block's duration.
void BM_LineFilterChangeBlocks(benchmark::State& state)
{
    constexpr int n = 64;
    constexpr int fade = 960;
    const float lowBoost = static_cast<float>(state.range(0));
    DelayNetwork::Settings settings;
    settings.numChannels = 4;
    settings.sampleRate = rate;
    settings.roomFactor = 5.0f;
    settings.lowBoost = lowBoost;
    settings.crossOverFreq = 250.0f;
    settings.cutOffFreq = 12000.0f;
    settings.reverbTime = 1.5f;
    DelayNetwork network;
    network.updateDelayLines(settings);
    network.reserve(n);
    const DelayNetwork::LineFilterDesign shorter = network.designLineFilters(settings);
    settings.reverbTime = 3.0f;
    const DelayNetwork::LineFilterDesign longer = network.designLineFilters(settings);
    const Signal<float> in = noiseInput(4, n);
    Signal<float> out(4, n);
    // Rings full of sound, as in a tail that runs.
    for (int i = 0; i < static_cast<int>(2.0 * rate) / n; ++i)
        network.runLateReverb(in, out);
    using Clock = std::chrono::steady_clock;
    const auto timeBlocks = [&](int count)
    {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i)
            network.runLateReverb(in, out);
        return std::chrono::duration<double>(Clock::now() - start).count() / count;
    };
    double fading = 0.0, steady = 0.0;
    int rounds = 0;
    bool toLonger = true;
    for (auto _ : state)
    {
        network.retuneLineFilters(toLonger ? longer : shorter, fade);
        toLonger = !toLonger;
        fading += timeBlocks(fade / n);
        steady += timeBlocks(fade / n);
        ++rounds;
    }
    const double duration = n / rate;
    state.counters["fade_block_share"] = fading / rounds / duration;
    state.counters["steady_block_share"] = steady / rounds / duration;
}
BENCHMARK(BM_LineFilterChangeBlocks)->ArgName("lowBoost")->Arg(100)->Arg(150)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kelm::audio

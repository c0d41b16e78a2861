// The reverberation processor at 48 kHz: process time as a fraction of real time per layout, block length and
// setting (defaults, and the most expensive: "Digital 2 (long)", RoomSize 100, full modulation), the worst
// block, heap calls per block (C++ heap and the primitives' allocator) in steady state, and the rebuild
// times.
#include "bench/heap_counting.h"
#include "dsp/reverb/reverberation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace kelm::audio
{
namespace
{

constexpr double rate = 48000.0;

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
        ++blocks;
    }
    const double blockSeconds = n / rate;
    state.counters["rt_fraction"] =
        benchmark::Counter(static_cast<double>(blocks) * blockSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["worst_block_rt"] = worst / blockSeconds;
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
BENCHMARK(BM_ReverberationProcess)->Apply(processArguments)->Unit(benchmark::kMicrosecond);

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

void BM_ReverberationPrepare(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    setUpProcess();
    Reverberation reverb;
    reverb.blockSize = 512;
    for (auto _ : state)
        reverb.prepare(ChannelConfiguration(channels, rate), ChannelConfiguration(channels, rate));
}
BENCHMARK(BM_ReverberationPrepare)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

// update after an early-reflection change (ERLevel: the responses only) and after a RoomSize change (delay
// lines and filters at once, then the responses).
void BM_ReverberationRebuild(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const bool room = state.range(1) != 0;
    setUpProcess();
    Reverberation reverb;
    reverb.blockSize = 512;
    reverb.prepare(ChannelConfiguration(channels, rate), ChannelConfiguration(channels, rate));
    float value = 0.0f;
    for (auto _ : state)
    {
        value = value == 10.0f ? 20.0f : 10.0f;
        reverb.setParameter(room ? Reverberation::RoomSize : Reverberation::ERLevel,
                            room ? value * 5.0f : -value, true);
    }
}
BENCHMARK(BM_ReverberationRebuild)
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({8, 0})
    ->Args({8, 1})
    ->ArgNames({"ch", "room"})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kelm::audio

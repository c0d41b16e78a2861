// Single-rate FIR filters per processor class (forced) against a plain scalar direct convolution: 8 to
// 128 taps on blocks of 16 to 4096 samples (the 64- and 128-tap filters take the overlap-save path from
// 512 samples on), and the convolver's direct head: 8 x 8 states of 128 taps on blocks of 100 samples.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/runtime.h"
#include "support/processor_class.h"

namespace
{
using vptest::canRun;
using ForcedClass = vptest::CpuClassGuard;

// A linear congruential generator that wraps modulo 2^32; the state is read as a signed integer
// and scaled by about 2^-31, so values stay within -1 to 1. Seed 7 gives 1025555898 first, which
// becomes about 0.478. Equal seeds give equal sequences, which lets the library and scalar
// benchmarks run on identical taps and input.
std::vector<float> noise(size_t n, uint32_t seed)
{
    std::vector<float> x(n);
    uint32_t s = seed;
    for (float& v : x)
    {
        s = s * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(s)) * 4.6566e-10f;
    }
    return x;
}

// Plain scalar direct convolution with its history kept in front of a staging buffer: the yardstick.
struct ScalarFir
{
    // line holds taps - 1 samples of history followed by room for one block. A call to run() must
    // therefore not pass more than the maxBlock given to the constructor.
    std::vector<float> h, line;
    ScalarFir(const std::vector<float>& taps, int maxBlock)
        : h(taps), line(taps.size() - 1 + static_cast<size_t>(maxBlock), 0.0f)
    {
    }
    void run(const float* x, float* y, int n)
    {
        const int t = static_cast<int>(h.size());
        float* w = line.data();
        // The new block goes right behind the history: with 8 taps x[0] lands in w[7]. All input
        // is copied before the first output is written, so x and y may be the same buffer.
        for (int i = 0; i < n; ++i)
            w[t - 1 + i] = x[i];
        // Output i is the sum of h[k] times the sample k steps back. For i = 0 the last tap
        // reaches w[0], the oldest sample kept.
        for (int i = 0; i < n; ++i)
        {
            float s = 0.0f;
            for (int k = 0; k < t; ++k)
                s += h[k] * w[i + t - 1 - k];
            y[i] = s;
        }
        // Moves the newest taps - 1 samples to the front for the next call. With 128 taps and a
        // block of 16 the ranges overlap, and w[0] takes w[16]; copying upwards is right because
        // each source lies above its target and is read before it is overwritten.
        for (int k = 0; k < t - 1; ++k)
            w[k] = w[n + k];
    }
};

void BM_FirF32(benchmark::State& state)
{
    const int cls = static_cast<int>(state.range(0)), t = static_cast<int>(state.range(1));
    const int n = static_cast<int>(state.range(2));
    // The check comes before the class is forced, and the early return keeps the timing loop from
    // being entered after the error is set.
    if (!canRun(cls))
    {
        state.SkipWithError("class not runnable here");
        return;
    }
    // The guard lives to the end of the function, so the state is created, run and freed under the
    // same class.
    ForcedClass forced(cls);
    const std::vector<float> taps = noise(static_cast<size_t>(t), 7);
    VpFirState* s = nullptr;
    vp_fir_create_f32(&s, taps.data(), t, nullptr);
    const std::vector<float> x = noise(static_cast<size_t>(n), 1);
    std::vector<float> y(static_cast<size_t>(n));
    // One state serves all iterations: the block is filtered again and again as one continuing
    // stream, and setup stays outside the timing.
    for (auto _ : state)
    {
        vp_fir_filter_f32(x.data(), y.data(), n, s);
        benchmark::ClobberMemory();
    }
    vp_fir_free_f32(s);
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ScalarFir(benchmark::State& state)
{
    const int t = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    // Seeds 7 and 1 match BM_FirF32, so both benchmarks filter the same samples with the same
    // taps. The block size n is also the largest block the filter has room for.
    ScalarFir f(noise(static_cast<size_t>(t), 7), n);
    const std::vector<float> x = noise(static_cast<size_t>(n), 1);
    std::vector<float> y(static_cast<size_t>(n));
    for (auto _ : state)
    {
        f.run(x.data(), y.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The convolver's direct head at its largest: every (output, input) pair of 8 x 8 channels has a
// 128-tap state, each input block is filtered into a buffer of its own. Items: samples of one channel
// pair, so items/s over 64 pairs.
constexpr int kHeadChannels = 8, kHeadTaps = 128, kHeadBlock = 100;

void BM_FirHead(benchmark::State& state)
{
    const int cls = static_cast<int>(state.range(0));
    if (!canRun(cls))
    {
        state.SkipWithError("class not runnable here");
        return;
    }
    ForcedClass forced(cls);
    std::vector<VpFirState*> states(kHeadChannels * kHeadChannels);
    // Seeds 3 to 66 give each of the 64 pairs taps of its own.
    for (size_t i = 0; i < states.size(); ++i)
        vp_fir_create_f32(&states[i], noise(kHeadTaps, static_cast<uint32_t>(i + 3)).data(), kHeadTaps,
                          nullptr);
    // Input is planar: 8 channels of 100 samples one after another. The output has 100 samples for
    // each pair, 6400 in all, and the pairs are not summed.
    const std::vector<float> x = noise(kHeadChannels * kHeadBlock, 5);
    std::vector<float> y(states.size() * kHeadBlock);
    for (auto _ : state)
    {
        for (int out = 0; out < kHeadChannels; ++out)
            for (int in = 0; in < kHeadChannels; ++in)
            {
                // Output 2 with input 3 is pair 19: it reads from x + 300 and writes to y + 1900.
                // The same index picks the state, so each state keeps seeing the same input
                // channel.
                const int pair = out * kHeadChannels + in;
                vp_fir_filter_f32(x.data() + in * kHeadBlock, y.data() + pair * kHeadBlock, kHeadBlock,
                                  states[pair]);
            }
        benchmark::ClobberMemory();
    }
    for (VpFirState* s : states)
        vp_fir_free_f32(s);
    // One iteration counts 64·100 = 6400 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(states.size()) * kHeadBlock);
}

void BM_ScalarHead(benchmark::State& state)
{
    std::vector<ScalarFir> filters;
    // Uses the seeds, pair order and block length of BM_FirHead, so that the two differ only in
    // the filter code.
    for (int i = 0; i < kHeadChannels * kHeadChannels; ++i)
        filters.emplace_back(noise(kHeadTaps, static_cast<uint32_t>(i + 3)), kHeadBlock);
    const std::vector<float> x = noise(kHeadChannels * kHeadBlock, 5);
    std::vector<float> y(filters.size() * kHeadBlock);
    for (auto _ : state)
    {
        for (int out = 0; out < kHeadChannels; ++out)
            for (int in = 0; in < kHeadChannels; ++in)
            {
                const int pair = out * kHeadChannels + in;
                filters[pair].run(x.data() + in * kHeadBlock, y.data() + pair * kHeadBlock, kHeadBlock);
            }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(filters.size()) * kHeadBlock);
}

// Attached with Setup() to the benchmarks that call the library, so initialization stays out of
// the timed loop. The scalar yardsticks do without it.
void initOnce(const benchmark::State&)
{
    vp_core_init();
}

// Six classes, five tap counts and five block sizes (16, 64, 256, 1024, 4096) make 150 runs;
// classes the processor lacks are skipped when they run. The order of the arguments must match the
// state.range() indices in BM_FirF32.
void classTapsSize(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"class", "taps", "n"});
    for (int cls = 0; cls < 6; ++cls)
        for (int t = 8; t <= 128; t *= 2)
            for (int n = 16; n <= 4096; n *= 4)
                b->Args({cls, t, n});
}

// The same taps and sizes without the class, so each scalar run has a counterpart per class. Here
// the taps are range(0), not range(1).
void tapsSize(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"taps", "n"});
    for (int t = 8; t <= 128; t *= 2)
        for (int n = 16; n <= 4096; n *= 4)
            b->Args({t, n});
}
} // namespace

BENCHMARK(BM_FirF32)->Apply(classTapsSize)->Setup(initOnce);
BENCHMARK(BM_ScalarFir)->Apply(tapsSize);
// DenseRange includes both ends, so classes 0 to 5 are run.
BENCHMARK(BM_FirHead)->ArgName("class")->DenseRange(0, 5)->Setup(initOnce);
BENCHMARK(BM_ScalarHead);

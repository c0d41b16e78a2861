// Generators and up-sampling per processor class (forced): Gaussian noise in values per microsecond, the
// tone generator and up-sampling in nanoseconds per output element, each beside a plain scalar loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/runtime.h"
#include "support/processor_class.h"

namespace
{
using vptest::canRun;
using ForcedClass = vptest::CpuClassGuard;

// Shown as M/s: millions of values per second are values per microsecond.
void perMicrosecond(benchmark::State& state, int64_t n)
{
    // The total over all iterations is divided by the elapsed time: 1024 values in 2 microseconds
    // show as 512M/s, which is 512 per microsecond.
    state.counters["values"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n), benchmark::Counter::kIsRate);
}

// Shown in seconds with a prefix (for example 780ps) per output element.
void perElement(benchmark::State& state, int64_t n)
{
    // kInvert turns elements per second into seconds per element: 4096 elements in 3.2
    // microseconds give about 781ps.
    state.counters["time_per_elem"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// True means the run was marked as skipped and the caller must return at once, before it forces
// the class or enters the timing loop.
bool skipUnrunnable(benchmark::State& state, int cls)
{
    if (canRun(cls))
        return false;
    state.SkipWithError("processor cannot run this class");
    return true;
}

void BM_RandomGauss(benchmark::State& state)
{
    const int cls = static_cast<int>(state.range(0));
    if (skipUnrunnable(state, cls))
        return;
    ForcedClass forced(cls);
    const int32_t n = static_cast<int32_t>(state.range(1));
    std::vector<float> y(static_cast<size_t>(n));
    // The seed lives outside the loop and is passed by address, so it is not reset between
    // iterations.
    int32_t seed = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(vp_random_gauss_f32(y.data(), n, 0.0f, 1.0f, &seed));
        benchmark::ClobberMemory();
    }
    perMicrosecond(state, n);
}

void BM_RandomUniform(benchmark::State& state)
{
    const int cls = static_cast<int>(state.range(0));
    if (skipUnrunnable(state, cls))
        return;
    // Forced only after the check above, and in effect until the function returns.
    ForcedClass forced(cls);
    const int32_t n = static_cast<int32_t>(state.range(1));
    std::vector<float> y(static_cast<size_t>(n));
    int32_t seed = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(vp_random_uniform_f32(y.data(), n, -1.0f, 1.0f, &seed));
        benchmark::ClobberMemory();
    }
    perMicrosecond(state, n);
}

// Yardstick: the standard library's normal distribution over a 32-bit Mersenne twister.
void BM_StdNormal(benchmark::State& state)
{
    const int64_t n = state.range(0);
    std::vector<float> y(static_cast<size_t>(n));
    // Generator and distribution are built once, so seeding the twister is not timed. Mean 0 and
    // deviation 1 match the arguments in BM_RandomGauss.
    std::mt19937 gen(1);
    std::normal_distribution<float> dist(0.0f, 1.0f);
    for (auto _ : state)
    {
        for (float& v : y)
            v = dist(gen);
        benchmark::ClobberMemory();
    }
    perMicrosecond(state, n);
}

void BM_Tone(benchmark::State& state)
{
    const int cls = static_cast<int>(state.range(0));
    if (skipUnrunnable(state, cls))
        return;
    ForcedClass forced(cls);
    // The hint goes unchanged to vp_tone_f32, and both registered values, 1 and 0, are timed on
    // the same tone.
    const int32_t hint = static_cast<int32_t>(state.range(1));
    const int32_t n = static_cast<int32_t>(state.range(2));
    std::vector<float> y(static_cast<size_t>(n));
    // Declared outside the loop and passed by address; it is not set back to 0.25 between
    // iterations.
    float phase = 0.25f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(vp_tone_f32(y.data(), n, 1.0f, 0.0123f, &phase, hint));
        benchmark::ClobberMemory();
    }
    perElement(state, n);
}

// Yardstick: one float32 cosine per sample.
void BM_CosLoop(benchmark::State& state)
{
    const int64_t n = state.range(0);
    std::vector<float> y(static_cast<size_t>(n));
    // Turns the 0.0123 cycles per sample of BM_Tone into about 0.0773 radians per sample.
    const float w = 0.0123f * 6.2831855f;
    for (auto _ : state)
    {
        // The angle is computed from i and not accumulated, so rounding errors do not add up along
        // the block, and each iteration yields the same samples.
        for (int64_t i = 0; i < n; ++i)
            y[static_cast<size_t>(i)] = std::cos(0.25f + w * static_cast<float>(i));
        benchmark::ClobberMemory();
    }
    perElement(state, n);
}

void BM_Upsample(benchmark::State& state)
{
    const int cls = static_cast<int>(state.range(0));
    if (skipUnrunnable(state, cls))
        return;
    ForcedClass forced(cls);
    const int32_t factor = static_cast<int32_t>(state.range(1));
    const int32_t n = static_cast<int32_t>(state.range(2));
    // The output needs n·factor elements: 256 inputs at factor 3 fill 768.
    std::vector<float> x(static_cast<size_t>(n), 1.0f),
        y(static_cast<size_t>(n) * static_cast<size_t>(factor));
    // Both are handed over by address and keep their values from one iteration to the next.
    int32_t len = 0, phase = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(vp_upsample_f32(x.data(), n, y.data(), &len, factor, &phase));
        benchmark::ClobberMemory();
    }
    // Counts output elements, zeros included, so the times for factors 2 and 3 can be compared.
    perElement(state, static_cast<int64_t>(n) * factor);
}

// Yardstick: clear the output with memset, then place every input with a plain strided loop.
void BM_UpsampleLoop(benchmark::State& state)
{
    const size_t factor = static_cast<size_t>(state.range(0)), n = static_cast<size_t>(state.range(1));
    std::vector<float> x(n, 1.0f), y(n * factor);
    for (auto _ : state)
    {
        // The clearing has to come first, since the loop after it touches only every factor-th
        // element. Factor 3 gives x[0], 0, 0, x[1], 0, 0 and so on.
        std::fill(y.begin(), y.end(), 0.0f);
        for (size_t i = 0; i < n; ++i)
            y[i * factor] = x[i];
        benchmark::ClobberMemory();
    }
    perElement(state, static_cast<int64_t>(n * factor));
}

// Runs as a Setup hook, outside the timed loop, for the benchmarks that call the library; the
// scalar loops are registered without it.
void initOnce(const benchmark::State&)
{
    vp_core_init();
}

BENCHMARK(BM_RandomGauss)
    ->ArgNames({"class", "n"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1024}})
    ->Setup(initOnce);
// Times four of the six classes, while the Gaussian generator above runs on all of them.
BENCHMARK(BM_RandomUniform)->ArgNames({"class", "n"})->ArgsProduct({{0, 2, 4, 5}, {1024}})->Setup(initOnce);
BENCHMARK(BM_StdNormal)->ArgNames({"n"})->Arg(1024);
// Six classes, two hints and two lengths make 24 runs. The lists follow the range() order in
// BM_Tone: class, hint, n.
BENCHMARK(BM_Tone)
    ->ArgNames({"class", "hint", "n"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1, 0}, {256, 4096}})
    ->Setup(initOnce);
BENCHMARK(BM_CosLoop)->ArgNames({"n"})->Arg(256)->Arg(4096);
BENCHMARK(BM_Upsample)
    ->ArgNames({"class", "factor", "n"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {2, 3}, {256, 4096}})
    ->Setup(initOnce);
// Repeats the factors and lengths of BM_Upsample so that each class run has its yardstick; without
// a class argument the factor moves to range(0).
BENCHMARK(BM_UpsampleLoop)->ArgNames({"factor", "n"})->ArgsProduct({{2, 3}, {256, 4096}});
} // namespace

// Windows per processor class (forced), in nanoseconds per element, on an array that is reset to ones
// before every call (the reset is timed apart and not counted), beside a plain loop that evaluates the
// Hann formula with the runtime cosine.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/runtime.h"
#include "support/processor_class.h"

namespace
{
using vptest::canRun;
using ForcedClass = vptest::CpuClassGuard;

void perElement(benchmark::State& state, int64_t n)
{
    state.counters["time_per_elem"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

VpStatus applyWindow(int which, float* p, int32_t n)
{
    switch (which)
    {
    case 0:
        return vp_window_hamming_inplace_f32(p, n);
    case 1:
        return vp_window_hann_inplace_f32(p, n);
    case 2:
        return vp_window_bartlett_inplace_f32(p, n);
    case 3:
        return vp_window_blackman_inplace_f32(p, n, -0.16f);
    default:
        return vp_window_kaiser_inplace_f32(p, n, 2.0f * 8.0f / static_cast<float>(n - 1));
    }
}

// window: 0 Hamming, 1 Hann, 2 Bartlett, 3 Blackman, 4 Kaiser (beta 8).
void BM_Window(benchmark::State& state)
{
    const int cls = static_cast<int>(state.range(0));
    if (!canRun(cls))
    {
        state.SkipWithError("processor cannot run this class");
        return;
    }
    ForcedClass forced(cls);
    const int which = static_cast<int>(state.range(1));
    const int32_t n = static_cast<int32_t>(state.range(2));
    std::vector<float> y(static_cast<size_t>(n), 1.0f);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::fill(y.begin(), y.end(), 1.0f);
        state.ResumeTiming();
        benchmark::DoNotOptimize(applyWindow(which, y.data(), n));
        benchmark::ClobberMemory();
    }
    perElement(state, n);
}

void BM_HannCosLoop(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    std::vector<float> y(static_cast<size_t>(n), 1.0f);
    for (auto _ : state)
    {
        const double step = 6.283185307179586 / (n - 1);
        for (int32_t k = 0; k < n; ++k)
            y[static_cast<size_t>(k)] *= static_cast<float>(0.5 - 0.5 * std::cos(step * k));
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    perElement(state, n);
}

void initOnce(const benchmark::State&)
{
    vp_core_init();
}

BENCHMARK(BM_Window)
    ->ArgNames({"class", "window", "n"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}, {4096}})
    ->Setup(initOnce);
BENCHMARK(BM_HannCosLoop)->ArgNames({"n"})->Arg(4096);
} // namespace

// Median filter and single-bin DFT per processor class (forced). Median: the fixed windows 3 to 9 and the
// sliding window at 11 and 31 on 4096 samples, beside a plain scalar sort of every window; single-bin DFT:
// 256 to 16384 samples beside a plain complex-exponential loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/runtime.h"
#include "support/processor_class.h"

namespace
{
using vptest::canRun;
using ForcedClass = vptest::CpuClassGuard;

// Same seed, same sequence: the median pair uses seed 1 and the single-bin pair seed 2, so each
// yardstick works on the input of its library function. The state wraps modulo 2^32 and is scaled
// to within -1 to 1; seed 2 starts at about 0.474.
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

void BM_Median(benchmark::State& state)
{
    const int cls = static_cast<int>(state.range(0)), m = static_cast<int>(state.range(1));
    const int n = static_cast<int>(state.range(2));
    // Leaves before the class is forced, and before the timing loop, when the processor cannot run
    // it.
    if (!canRun(cls))
    {
        state.SkipWithError("class not runnable here");
        return;
    }
    ForcedClass forced(cls);
    const std::vector<float> x = noise(static_cast<size_t>(n), 1);
    std::vector<float> y(static_cast<size_t>(n));
    for (auto _ : state)
    {
        // Input and output are separate buffers, so the input stays unfiltered and each iteration
        // does the same work.
        vp_median_filter_f32(x.data(), y.data(), n, m);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Yardstick: copy each replicated-edge window and take its middle element with nth_element.
void BM_ScalarMedian(benchmark::State& state)
{
    // k is both the reach of the window to each side and the index of its middle element, which
    // needs an odd m: a mask of 5 gives k = 2.
    const int m = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1)), k = (m - 1) / 2;
    const std::vector<float> x = noise(static_cast<size_t>(n), 1);
    std::vector<float> y(static_cast<size_t>(n)), w(static_cast<size_t>(m));
    for (auto _ : state)
    {
        for (int i = 0; i < n; ++i)
        {
            // Indices outside the signal are clamped to the nearest end. For m = 5 and i = 0 the
            // window is x[0], x[0], x[0], x[1], x[2].
            for (int d = -k; d <= k; ++d)
                w[d + k] = x[std::clamp(i + d, 0, n - 1)];
            // Only the element at k needs to reach its sorted place, which is cheaper than a full
            // sort. The call reorders w, so the window is copied afresh for the next sample.
            std::nth_element(w.begin(), w.begin() + k, w.end());
            y[i] = w[k];
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Goertzel(benchmark::State& state)
{
    const int cls = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    if (!canRun(cls))
    {
        state.SkipWithError("class not runnable here");
        return;
    }
    ForcedClass forced(cls);
    const std::vector<float> x = noise(static_cast<size_t>(n), 2);
    VpComplexF32 out{};
    for (auto _ : state)
    {
        // The frequency is in cycles per sample, as the 2π factor in BM_ScalarBin shows; the two
        // constants must stay equal.
        vp_goertzel_f32(x.data(), n, &out, 0.1234f);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Yardstick: the bin as a plain loop over a complex exponential advanced by one rotation per sample.
void BM_ScalarBin(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<float> x = noise(static_cast<size_t>(n), 2);
    // The rotation per sample is about 0.775 radians, so c is about 0.714 and s about 0.700. Both
    // are computed in double and rounded to float once, outside the timing.
    const float c = static_cast<float>(std::cos(0.1234 * 6.283185307179586));
    const float s = static_cast<float>(std::sin(0.1234 * 6.283185307179586));
    for (auto _ : state)
    {
        // Sums and phasor start afresh in each iteration, so each one computes the same bin from
        // phase zero.
        float re = 0, im = 0, pr = 1, pi = 0;
        for (int i = 0; i < n; ++i)
        {
            re += x[static_cast<size_t>(i)] * pr;
            // The phasor turns with a positive angle; subtracting here applies its conjugate, the
            // negative exponent of the forward DFT.
            im -= x[static_cast<size_t>(i)] * pi;
            // The new real part waits in t because the line after it still needs the old pr.
            const float t = pr * c - pi * s;
            pi = pr * s + pi * c;
            pr = t;
        }
        benchmark::DoNotOptimize(re);
        benchmark::DoNotOptimize(im);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Six classes and six masks at one length make 36 runs. The masks are repeated in the registration
// of BM_ScalarMedian and should change with it.
void medianArgs(benchmark::internal::Benchmark* b)
{
    for (int cls = 0; cls < 6; ++cls)
        for (int m : {3, 5, 7, 9, 11, 31})
            b->Args({cls, m, 4096});
}

void goertzelArgs(benchmark::internal::Benchmark* b)
{
    for (int cls = 0; cls < 6; ++cls)
        for (int n : {256, 4096, 16384})
            b->Args({cls, n});
}
} // namespace

// ArgNames only labels the values; their positions must agree with the range() calls in BM_Median.
BENCHMARK(BM_Median)->Apply(medianArgs)->ArgNames({"class", "mask", "n"});
BENCHMARK(BM_ScalarMedian)->ArgsProduct({{3, 5, 7, 9, 11, 31}, {4096}})->ArgNames({"mask", "n"});
BENCHMARK(BM_Goertzel)->Apply(goertzelArgs)->ArgNames({"class", "n"});
BENCHMARK(BM_ScalarBin)->Args({256})->Args({4096})->Args({16384})->ArgNames({"n"});

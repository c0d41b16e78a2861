// Order-N IIR filters per processor class (forced) against a plain scalar transposed-direct-form loop:
// orders 1 and 2 in place from 16 to 4096 samples, and 32 states of 64 samples (the reverb's line filters
// per block), where the call overhead shows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/runtime.h"
#include "support/processor_class.h"

namespace
{
using vptest::canRun;
using ForcedClass = vptest::CpuClassGuard;

// A low shelf (order 1) and a low-pass (order 2), the kinds of filter the reverb runs.
std::vector<float> tapsOf(int order)
{
    // The layout is order + 1 feed-forward coefficients, then order + 1 feedback ones starting
    // with a0, which is 1 here. Both filters have a gain of 1 at zero frequency: for order 1 it is
    // (0.9 - 0.7) / (1 - 0.8), for order 2 it is 0.08 / 0.08.
    if (order == 1)
        return {0.9f, -0.7f, 1.0f, -0.8f};
    return {0.02f, 0.04f, 0.02f, 1.0f, -1.56f, 0.64f};
}

// Starts from the fixed state 1, so the library filters and the yardsticks get the same signal for
// a given length. Unsigned overflow wraps, and the scale of about 2^-31 keeps values within -1 to
// 1; the first one is about 0.473.
std::vector<float> noise(size_t n)
{
    std::vector<float> x(n);
    uint32_t s = 1;
    for (float& v : x)
    {
        s = s * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(s)) * 4.6566e-10f;
    }
    return x;
}

// Plain scalar transposed direct form II, in place: the yardstick.
struct ScalarTdf2
{
    // d has one entry more than the order. The last one is never written and stays zero, so run()
    // can read d[k + 1] for the highest k without a special case.
    std::vector<float> b, a, d;
    explicit ScalarTdf2(int order) : d(order + 1, 0.0f)
    {
        const std::vector<float> t = tapsOf(order);
        for (int i = 0; i <= order; ++i)
        {
            // Divides by a0, which sits at index order + 1, so that run() needs no division. For
            // order 2 that is t[3], and a[1] comes from t[4] = -1.56.
            b.push_back(t[i] / t[order + 1]);
            a.push_back(t[order + 1 + i] / t[order + 1]);
        }
    }
    void run(float* x, int n)
    {
        const int order = static_cast<int>(b.size()) - 1;
        for (int i = 0; i < n; ++i)
        {
            // The output takes d[0] before the loop below changes it. v keeps the input sample,
            // because x[i] is overwritten with y at the end of the step.
            const float v = x[i], y = b[0] * v + d[0];
            // Going upwards matters: d[k] needs the previous sample's d[k + 1], which has not been
            // replaced yet. With order 1 and two inputs of 1, the first output is 0.9, d[0]
            // becomes -0.7 + 0.8·0.9 = 0.02, and the second output is 0.92.
            for (int k = 0; k < order; ++k)
                d[k] = b[k + 1] * v - a[k + 1] * y + d[k + 1];
            x[i] = y;
        }
    }
};

void BM_IirF32InPlace(benchmark::State& state)
{
    const int cls = static_cast<int>(state.range(0)), order = static_cast<int>(state.range(1));
    const int n = static_cast<int>(state.range(2));
    // An unsupported class ends the run here, before the guard forces it and before a state exists
    // that would need freeing.
    if (!canRun(cls))
    {
        state.SkipWithError("class not runnable here");
        return;
    }
    ForcedClass forced(cls);
    VpIirState* s = nullptr;
    vp_iir_create_f32(&s, tapsOf(order).data(), order, nullptr);
    std::vector<float> x = noise(static_cast<size_t>(n));
    for (auto _ : state)
    {
        // Source and destination are the same buffer and it is not refilled, so each iteration
        // filters the output of the one before. The state carries on as well.
        vp_iir_filter_f32(x.data(), x.data(), n, s);
        benchmark::ClobberMemory();
    }
    vp_iir_free_f32(s);
    state.SetItemsProcessed(state.iterations() * n);
}

// Works in place without refilling, like BM_IirF32InPlace, so both go through the same sequence of
// repeated filtering.
void BM_ScalarTdf2InPlace(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    ScalarTdf2 f(order);
    std::vector<float> x = noise(static_cast<size_t>(n));
    for (auto _ : state)
    {
        f.run(x.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// 32 states of 64 samples make a buffer of 2048 samples, which is also the item count per
// iteration.
constexpr int kBankStates = 32, kBankLen = 64;

void BM_IirF32Bank(benchmark::State& state)
{
    const int cls = static_cast<int>(state.range(0)), order = static_cast<int>(state.range(1));
    if (!canRun(cls))
    {
        state.SkipWithError("class not runnable here");
        return;
    }
    ForcedClass forced(cls);
    std::vector<VpIirState*> states(kBankStates);
    // The loop variable is a reference to the pointer, so the create call fills the vector element
    // itself and not a copy.
    for (VpIirState*& s : states)
        vp_iir_create_f32(&s, tapsOf(order).data(), order, nullptr);
    std::vector<float> x = noise(kBankStates * kBankLen);
    for (auto _ : state)
    {
        // Each state has its own slice of the buffer: state 3 filters samples 192 to 255. The
        // calls are short, so the cost per call weighs more here than in the long single-state
        // runs.
        for (int c = 0; c < kBankStates; ++c)
            vp_iir_filter_f32(x.data() + c * kBankLen, x.data() + c * kBankLen, kBankLen, states[c]);
        benchmark::ClobberMemory();
    }
    for (VpIirState* s : states)
        vp_iir_free_f32(s);
    state.SetItemsProcessed(state.iterations() * kBankStates * kBankLen);
}

void BM_ScalarTdf2Bank(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    // The vector holds 32 copies of one filter. Each copy owns its delay line, so the channels do
    // not disturb each other.
    std::vector<ScalarTdf2> filters(kBankStates, ScalarTdf2(order));
    std::vector<float> x = noise(kBankStates * kBankLen);
    for (auto _ : state)
    {
        for (int c = 0; c < kBankStates; ++c)
            filters[c].run(x.data() + c * kBankLen, kBankLen);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBankStates * kBankLen);
}

// The modulation source's float64 low-pass.
void BM_IirF64Order2InPlace(benchmark::State& state)
{
    const int cls = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    if (!canRun(cls))
    {
        state.SkipWithError("class not runnable here");
        return;
    }
    ForcedClass forced(cls);
    const std::vector<float> t = tapsOf(2);
    // The float coefficients and samples are widened to double, so this filter runs on exactly the
    // numbers of the float32 order-2 one and not on more precise decimal values.
    const std::vector<double> taps(t.begin(), t.end());
    VpIirState* s = nullptr;
    vp_iir_create_f64(&s, taps.data(), 2, nullptr);
    const std::vector<float> xf = noise(static_cast<size_t>(n));
    std::vector<double> x(xf.begin(), xf.end());
    for (auto _ : state)
    {
        vp_iir_filter_f64(x.data(), x.data(), n, s);
        benchmark::ClobberMemory();
    }
    vp_iir_free_f64(s);
    state.SetItemsProcessed(state.iterations() * n);
}

void initOnce(const benchmark::State&)
{
    vp_core_init();
}

// Six classes, two orders and five sizes make 60 runs. Args() must keep the sequence class, order,
// n, because BM_IirF32InPlace reads them by position.
void classOrderSize(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"class", "order", "n"});
    for (int cls = 0; cls < 6; ++cls)
        for (int order = 1; order <= 2; ++order)
            for (int n = 16; n <= 4096; n *= 4)
                b->Args({cls, order, n});
}

BENCHMARK(BM_IirF32InPlace)->Apply(classOrderSize)->Setup(initOnce);
// These sizes repeat those of classOrderSize by hand; change both together, or some class runs
// lose their yardstick.
BENCHMARK(BM_ScalarTdf2InPlace)->ArgNames({"order", "n"})->ArgsProduct({{1, 2}, {16, 64, 256, 1024, 4096}});
BENCHMARK(BM_IirF32Bank)
    ->ArgNames({"class", "order"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1, 2}})
    ->Setup(initOnce);
BENCHMARK(BM_ScalarTdf2Bank)->ArgNames({"order"})->Arg(1)->Arg(2);
// Covers four of the six classes at two sizes, eight runs in all.
BENCHMARK(BM_IirF64Order2InPlace)
    ->ArgNames({"class", "n"})
    ->ArgsProduct({{0, 2, 4, 5}, {64, 1024}})
    ->Setup(initOnce);
} // namespace

// Elementary functions per processor class (forced) at 64..4096 elements, beside the plain libm loop.
// Arguments: {class, elements}; the libm yardsticks take {elements}. Bytes per second count the bytes read
// and written.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <vector>

#include "core/runtime.h"
#include "support/processor_class.h"
#include "vp.h"

namespace
{
using vptest::canRun;
using vptest::kClassNames;

// Forces the class for one benchmark run; false when this processor cannot run it.
class ForcedClass
{
  public:
    // The current class is saved before anything else, so the destructor has a valid value to
    // restore even when the constructor returns early. Argument 0 of the benchmark must be the
    // class.
    explicit ForcedClass(benchmark::State& state) : saved_(vp_cpu_class.load())
    {
        const int cls = static_cast<int>(state.range(0));
        ok_ = canRun(cls);
        if (!ok_)
        {
            state.SkipWithError("class not supported by this processor");
            return;
        }
        // Stored only after canRun has agreed. On the early return the global class is untouched
        // and ok_ is false, and the caller must then leave without entering its timing loop.
        vp_cpu_class.store(cls);
        state.SetLabel(kClassNames[cls]);
    }
    // Puts the earlier class back on every way out, so a forced class does not leak into the
    // benchmarks that follow. After a refused class it writes back the value that was there.
    ~ForcedClass() { vp_cpu_class.store(saved_); }
    bool ok() const { return ok_; }

  private:
    int32_t saved_;
    bool ok_ = false;
};

// Spreads the inputs over the interval in scattered order, with no random state. Only the low 16
// bits of the product count, and the multiplier is odd, so the first 65536 indices give distinct
// values. Index 0 gives lo itself; for -80 to 80, index 1 gives 31153 / 65536 of the way, about
// -3.94. hi itself is not aimed at.
std::vector<float> inputs(size_t n, float lo, float hi)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = lo + (hi - lo) * static_cast<float>((i * 2654435761u) % 65536u) / 65536.0f;
    return v;
}

// The function under test is a template argument, so each one gets its own instantiation and no
// function pointer is passed at run time. The guard must stay in scope over the whole loop, since
// it restores the class when it is destroyed.
template <VpStatus (*Op)(const float*, float*, int32_t)>
void realOp(benchmark::State& state, float lo, float hi)
{
    ForcedClass forced(state);
    if (!forced.ok())
        return;
    const int32_t n = static_cast<int32_t>(state.range(1));
    std::vector<float> x = inputs(n, lo, hi), y(n);
    for (auto _ : state)
    {
        // Keeps the returned status in use, while ClobberMemory makes the compiler treat the
        // written output as observed.
        benchmark::DoNotOptimize(Op(x.data(), y.data(), n));
        benchmark::ClobberMemory();
    }
    // Four bytes read and four written per element: 64 elements count as 512 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * 8 * static_cast<int64_t>(n));
}

template <VpStatus (*Op)(const VpComplexF32*, float*, int32_t)> void complexOp(benchmark::State& state)
{
    ForcedClass forced(state);
    if (!forced.ok())
        return;
    const int32_t n = static_cast<int32_t>(state.range(1));
    // n complex inputs are stored as 2·n floats, real and imaginary parts alternating, and passed
    // as VpComplexF32 below. Both parts cover -100 to 100, so all four quadrants occur.
    std::vector<float> x = inputs(2 * static_cast<size_t>(n), -100.0f, 100.0f), y(n);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Op(reinterpret_cast<const VpComplexF32*>(x.data()), y.data(), n));
        benchmark::ClobberMemory();
    }
    // Eight bytes of complex input and four of output per element.
    state.SetBytesProcessed(state.iterations() * 12 * static_cast<int64_t>(n));
}

// Within ±80 the results stay finite and normal in float32: about 1.8e-35 at the low end and
// 5.5e34 at the high end.
void BM_Exp(benchmark::State& s)
{
    realOp<vp_exp_f32>(s, -80.0f, 80.0f);
}
// The interval starts above zero, so neither zero nor negative arguments are timed.
void BM_Ln(benchmark::State& s)
{
    realOp<vp_ln_f32>(s, 1e-3f, 1e4f);
}
void BM_Sqrt(benchmark::State& s)
{
    realOp<vp_sqrt_f32>(s, 1e-3f, 1e4f);
}
void BM_Magnitude(benchmark::State& s)
{
    complexOp<vp_magnitude_c32>(s);
}
void BM_Phase(benchmark::State& s)
{
    complexOp<vp_phase_c32>(s);
}
// Unit magnitudes and phases over (-pi, pi), as the decorrelator's passes give them.
void BM_PolarToComplex(benchmark::State& state)
{
    ForcedClass forced(state);
    if (!forced.ok())
        return;
    const int32_t n = static_cast<int32_t>(state.range(1));
    const std::vector<float> magnitude(n, 1.0f), phase = inputs(n, -3.14159f, 3.14159f);
    std::vector<VpComplexF32> y(n);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(vp_polar_to_complex_f32(magnitude.data(), phase.data(), y.data(), n));
        benchmark::ClobberMemory();
    }
    // Four bytes each for magnitude and phase plus eight for the complex result.
    state.SetBytesProcessed(state.iterations() * 16 * static_cast<int64_t>(n));
}

// Yardsticks: the plain loops over the standard library.
template <typename F> void libmLoop(benchmark::State& state, float lo, float hi, F f)
{
    // The yardsticks have no class argument, so the size is argument 0 here and argument 1 in the
    // per-class runs. They must be registered with sizes, not perClass.
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<float> x = inputs(n, lo, hi), y(n);
    for (auto _ : state)
    {
        for (size_t i = 0; i < n; ++i)
            y[i] = f(x[i]);
        // Exposing the output pointer together with ClobberMemory stops the compiler from dropping
        // the loop as unused work.
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 8 * static_cast<int64_t>(n));
}

template <typename F> void libmComplexLoop(benchmark::State& state, F f)
{
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<float> x = inputs(2 * n, -100.0f, 100.0f), y(n);
    for (auto _ : state)
    {
        // Hands f the real part first and the imaginary part second, from the same interleaved
        // input that complexOp uses.
        for (size_t i = 0; i < n; ++i)
            y[i] = f(x[2 * i], x[2 * i + 1]);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 12 * static_cast<int64_t>(n));
}

void BM_LibmExp(benchmark::State& s)
{
    libmLoop(s, -80.0f, 80.0f, [](float v) { return std::exp(v); });
}
void BM_LibmLn(benchmark::State& s)
{
    libmLoop(s, 1e-3f, 1e4f, [](float v) { return std::log(v); });
}
void BM_LibmSqrt(benchmark::State& s)
{
    libmLoop(s, 1e-3f, 1e4f, [](float v) { return std::sqrt(v); });
}
void BM_LibmMagnitude(benchmark::State& s)
{
    libmComplexLoop(s, [](float a, float b) { return std::hypot(a, b); });
}
void BM_LibmPhase(benchmark::State& s)
{
    // atan2 takes the imaginary part first, hence the swapped arguments.
    libmComplexLoop(s, [](float a, float b) { return std::atan2(b, a); });
}
void BM_LibmPolar(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const std::vector<float> magnitude(n, 1.0f), phase = inputs(n, -3.14159f, 3.14159f);
    std::vector<std::complex<float>> y(n);
    for (auto _ : state)
    {
        for (size_t i = 0; i < n; ++i)
            y[i] = std::polar(magnitude[i], phase[i]);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 16 * static_cast<int64_t>(n));
}

// Sizes 64, 256, 1024 and 4096 for six classes give 24 runs. The class comes first because
// ForcedClass reads range(0).
void perClass(benchmark::internal::Benchmark* b)
{
    for (int cls = 0; cls < 6; ++cls)
        for (int n = 64; n <= 4096; n *= 4)
            b->Args({cls, n});
    b->ArgNames({"class", "n"});
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int n = 64; n <= 4096; n *= 4)
        b->Arg(n);
    b->ArgNames({"n"});
}

// Each library function is followed by its libm counterpart. The pairs use the same input
// intervals and sizes, so a changed interval has to be changed in both.
BENCHMARK(BM_Exp)->Apply(perClass);
BENCHMARK(BM_LibmExp)->Apply(sizes);
BENCHMARK(BM_Ln)->Apply(perClass);
BENCHMARK(BM_LibmLn)->Apply(sizes);
BENCHMARK(BM_Sqrt)->Apply(perClass);
BENCHMARK(BM_LibmSqrt)->Apply(sizes);
BENCHMARK(BM_Magnitude)->Apply(perClass);
BENCHMARK(BM_LibmMagnitude)->Apply(sizes);
BENCHMARK(BM_Phase)->Apply(perClass);
BENCHMARK(BM_LibmPhase)->Apply(sizes);
BENCHMARK(BM_PolarToComplex)->Apply(perClass);
BENCHMARK(BM_LibmPolar)->Apply(sizes);
} // namespace

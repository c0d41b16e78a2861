// Cost of Signal<float>'s returning operators (a fresh storage per call: the record, its channel vector and
// one aligned buffer per channel) against the in-place forms that write into existing storage, at block sizes
// 64 to 4096 for 2 and 8 channels, beside a plain loop over raw buffers. Bytes per second count the result
// once. Operands are chosen so repeated in-place runs stay bounded (multiplying by -1), keeping denormals and
// infinities out of the timings.
#include <benchmark/benchmark.h>

#include "dsp/signal/signal.h"

namespace
{
using kelm::audio::Signal;

const bool initialised = []
{
    vp_core_init();
    return true;
}();

void shapes(benchmark::internal::Benchmark* b)
{
    for (int channels : {2, 8})
        for (int n = 64; n <= 4096; n *= 2)
            b->Args({channels, n});
}

struct Operands
{
    explicit Operands(const benchmark::State& state)
        : channels(static_cast<int>(state.range(0))), samples(static_cast<int>(state.range(1))),
          a(channels, samples, 0.5f), b(channels, samples, -1.0f), out(channels, samples, 0.0f)
    {
    }
    int channels, samples;
    Signal<float> a, b, out;
};

void account(benchmark::State& state, const Operands& o)
{
    state.SetBytesProcessed(state.iterations() * o.channels * o.samples *
                            static_cast<int64_t>(sizeof(float)));
}

void BM_AddReturning(benchmark::State& state)
{
    Operands o(state);
    for (auto _ : state)
    {
        Signal<float> r = o.a + o.b;
        benchmark::DoNotOptimize(r[0]);
    }
    account(state, o);
}

void BM_AddInPlace(benchmark::State& state)
{
    Operands o(state);
    for (auto _ : state)
    {
        o.out += o.b;
        o.out -= o.b;
        benchmark::ClobberMemory();
    }
    // Two in-place passes per iteration.
    state.SetBytesProcessed(state.iterations() * 2 * o.channels * o.samples *
                            static_cast<int64_t>(sizeof(float)));
}

void BM_AddPlainLoop(benchmark::State& state)
{
    Operands o(state);
    for (auto _ : state)
    {
        for (int ch = 0; ch < o.channels; ++ch)
        {
            const float* x = o.a[ch];
            const float* y = o.b[ch];
            float* d = o.out[ch];
            for (int i = 0; i < o.samples; ++i)
                d[i] = x[i] + y[i];
        }
        benchmark::ClobberMemory();
    }
    account(state, o);
}

void BM_MulReturning(benchmark::State& state)
{
    Operands o(state);
    for (auto _ : state)
    {
        Signal<float> r = o.a * o.b;
        benchmark::DoNotOptimize(r[0]);
    }
    account(state, o);
}

void BM_MulInPlace(benchmark::State& state)
{
    Operands o(state);
    for (auto _ : state)
    {
        o.a *= o.b;
        benchmark::ClobberMemory();
    }
    account(state, o);
}

void BM_ScaleReturning(benchmark::State& state)
{
    Operands o(state);
    for (auto _ : state)
    {
        Signal<float> r = o.a * -1.0f;
        benchmark::DoNotOptimize(r[0]);
    }
    account(state, o);
}

void BM_ScaleInPlace(benchmark::State& state)
{
    Operands o(state);
    for (auto _ : state)
    {
        o.a *= -1.0f;
        benchmark::ClobberMemory();
    }
    account(state, o);
}

void BM_CopyClone(benchmark::State& state)
{
    Operands o(state);
    for (auto _ : state)
    {
        Signal<float> r = o.a.clone();
        benchmark::DoNotOptimize(r[0]);
    }
    account(state, o);
}

void BM_CopyAssign(benchmark::State& state)
{
    Operands o(state);
    for (auto _ : state)
    {
        o.out.assign(o.a);
        benchmark::ClobberMemory();
    }
    account(state, o);
}

// The allocation alone: what every returning operator pays on top of its in-place work.
void BM_AllocateOnly(benchmark::State& state)
{
    Operands o(state);
    for (auto _ : state)
    {
        Signal<float> r(o.channels, o.samples);
        benchmark::DoNotOptimize(r[0]);
    }
    account(state, o);
}

BENCHMARK(BM_AddReturning)->Apply(shapes);
BENCHMARK(BM_AddInPlace)->Apply(shapes);
BENCHMARK(BM_AddPlainLoop)->Apply(shapes);
BENCHMARK(BM_MulReturning)->Apply(shapes);
BENCHMARK(BM_MulInPlace)->Apply(shapes);
BENCHMARK(BM_ScaleReturning)->Apply(shapes);
BENCHMARK(BM_ScaleInPlace)->Apply(shapes);
BENCHMARK(BM_CopyClone)->Apply(shapes);
BENCHMARK(BM_CopyAssign)->Apply(shapes);
BENCHMARK(BM_AllocateOnly)->Apply(shapes);

} // namespace

// Cost of the entry point (one load, one indirect call) against calling the class variant directly.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/dispatch_tables.h"
#include "core/runtime.h"

namespace
{
// Arrays of 1 to 64 elements keep the arithmetic short, so the cost of the call itself stays
// visible.
void BM_EntryPoint(benchmark::State& state)
{
    std::vector<float> a(static_cast<size_t>(state.range(0)), 1.0f), b(a.size(), 2.0f);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(vp_add_inplace_f32(a.data(), b.data(), static_cast<int32_t>(a.size())));
        benchmark::ClobberMemory();
    }
}

void BM_DirectVariant(benchmark::State& state)
{
    std::vector<float> a(static_cast<size_t>(state.range(0)), 1.0f), b(a.size(), 2.0f);
    // The table is read once before the loop, which leaves only the call through a local pointer
    // to be timed.
    auto* const variant = vp_dispatch_add_inplace_f32[vpk::currentClass()];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(variant(a.data(), b.data(), static_cast<int32_t>(a.size())));
        benchmark::ClobberMemory();
    }
}

// Runs as the setup of both benchmarks, before their bodies, so the class is read after
// vp_core_init.
void initOnce(const benchmark::State&)
{
    vp_core_init();
}

BENCHMARK(BM_EntryPoint)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Setup(initOnce);
BENCHMARK(BM_DirectVariant)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Setup(initOnce);
} // namespace

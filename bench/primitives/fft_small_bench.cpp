// Unrolled small-order FFT kernels called directly through the kernel table, forward + inverse out of place
// on 32-byte aligned buffers: the class 0-1 group beside the class-4 and class-5 ones. Complex orders 2..6
// (6: class 5 only), real orders 2..5. MFlops counts 5·N·log2(N) per complex transform and 2.5·N·log2(N) per
// real one, two transforms per iteration.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "fft/fft_kernels.h"
#include "support/processor_class.h"

namespace
{
struct Group
{
    const char* name;
    int cls;
    int table; // group of vp_tab_fft_kernels
};
const Group kGroups[] = {{"sse2", 0, 0}, {"sse41", 4, 3}, {"avx", 5, 4}};

void small(benchmark::State& state, const Group& g, bool complex, int order)
{
    const int n = 1 << order, floats = complex ? 2 * n : n;
    alignas(32) float x[128], spectrum[128], back[128];
    for (int i = 0; i < floats; ++i)
        x[i] = std::sin(0.3f * static_cast<float>(i)) + 0.25f * static_cast<float>(i % 7);
    const VpFftKernel forward = complex ? vp_tab_fft_kernels.complexForward[g.table].plain[order]
                                        : vp_tab_fft_kernels.realForward[g.table].real[order];
    const VpFftKernel inverse = complex ? vp_tab_fft_kernels.complexInverse[g.table].plain[order]
                                        : vp_tab_fft_kernels.realInverse[g.table].real[order];
    for (auto _ : state)
    {
        forward(x, spectrum);
        inverse(spectrum, back);
        benchmark::ClobberMemory();
    }
    const double flops = 2.0 * (complex ? 5.0 : 2.5) * n * order;
    state.counters["MFlops"] = benchmark::Counter(flops / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

const bool kRegistered = []
{
    for (int complex = 1; complex >= 0; --complex)
        for (int order = 2; order <= (complex ? 6 : 5); ++order)
            for (const Group& g : kGroups)
                if (vptest::canRun(g.cls) && (order < 6 || g.cls == 5))
                    benchmark::RegisterBenchmark(
                        ("BM_SmallFft/" + std::string(complex ? "complex/" : "real/") + g.name + "/" +
                         std::to_string(order))
                            .c_str(),
                        [&g, complex, order](benchmark::State& s) { small(s, g, complex != 0, order); });
    return true;
}();
} // namespace

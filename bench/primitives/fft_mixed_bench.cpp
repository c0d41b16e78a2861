// Mixed-radix complex FFT kernels called directly, forward + inverse out of place on 32-byte aligned
// buffers: the class 0-1 kernels beside the class-4 and class-5 ones, orders 6..16. MFlops counts
// 5·N·log2(N) per complex transform, two transforms per iteration.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "fft/sse41_avx/fft_wide_kernels.h"
#include "primitives/aligned_buffer.h"
#include "support/processor_class.h"

namespace
{
using Full = void (*)(const VpComplexF32*, VpComplexF32*, int32_t, const float*, const int32_t*, void*);
using TwiddleBuilder = float* (*)(int32_t, const float*, int32_t, float*);

// Each row ties a forward and inverse kernel to the builder of the twiddle table that both of them
// read in mixed(). Replace one member only together with the others, unless the table layouts are
// known to match.
struct Kernels
{
    const char* name;
    int cls;
    Full forward, inverse;
    TwiddleBuilder twiddles;
};

const Kernels kKernels[] = {
    {"sse2", 0, vpk_fft_mixed_radix_forward_c32_sse2, vpk_fft_mixed_radix_inverse_c32_sse2,
     vpk_fft_mixed_radix_twiddles_sse2},
    {"sse41", 4, vpk_fft_mixed_radix_forward_c32_sse41, vpk_fft_mixed_radix_inverse_c32_sse41,
     vpk_fft_mixed_radix_twiddles_ssse3},
    {"avx", 5, vpk_fft_mixed_radix_forward_c32_avx, vpk_fft_mixed_radix_inverse_c32_avx,
     vpk_fft_mixed_radix_twiddles_avx},
};

using vpbench::Aligned;

void mixed(benchmark::State& state, const Kernels& k, int order)
{
    const size_t n = size_t{1} << order;
    // The builder is told the order of the sine table it gets, not only the transform order.
    // Orders 6 to 10 all pass 10 with the shared table; order 12 passes 12 with a table built
    // here.
    const int sineOrder = order > 10 ? order : 10;
    std::vector<float> sineStore(n / 4 + 64);
    const float* sine = vp_tab_fft_quarter_sine;
    if (order > 10)
    {
        float* s = vpk::nextBoundary(sineStore.data());
        vpk_fft_sine_table_avx(order, s);
        sine = s;
    }
    // Sizes are in bytes: n complex values of two floats take 8·n, so order 6 needs 512 bytes per
    // signal buffer.
    Aligned index(4 * (n / 4 + 16)), tw(8 * n + 64), a(8 * n), b(8 * n), c(8 * n);
    vpk_fft_bitrev_index_table_sse2(order, static_cast<int32_t*>(index.p));
    k.twiddles(order, sine, sineOrder, static_cast<float*>(tw.p));
    auto* x = static_cast<float*>(a.p);
    // Fills 2·n floats, real and imaginary parts interleaved, with a slow sine plus a seven-step
    // ramp from 0 to 1.5.
    for (size_t i = 0; i < 2 * n; ++i)
        x[i] = std::sin(0.01f * static_cast<float>(i)) + 0.25f * static_cast<float>(i % 7);
    const auto cnt = static_cast<int32_t>(n);
    const auto* t = static_cast<const float*>(tw.p);
    const auto* idx = static_cast<const int32_t*>(index.p);
    auto* src = static_cast<VpComplexF32*>(a.p);
    auto* spectrum = static_cast<VpComplexF32*>(b.p);
    auto* back = static_cast<VpComplexF32*>(c.p);
    for (auto _ : state)
    {
        // The inverse reads what the forward kernel just wrote, so the order matters. Its result
        // goes to a third buffer and is not fed back, so src holds the same input in each
        // iteration.
        k.forward(src, spectrum, cnt, t, idx, nullptr);
        k.inverse(spectrum, back, cnt, t, idx, nullptr);
        benchmark::ClobberMemory();
    }
    // For order 10 this is 2·5·1024·10 = 102400 operations per iteration. The counter flag
    // multiplies by the iteration count and divides by the time.
    const double flops = 2.0 * 5.0 * static_cast<double>(n) * static_cast<double>(order);
    state.counters["MFlops"] = benchmark::Counter(flops / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Initializing this constant registers the benchmarks before main runs. The lambda keeps a
// reference to k, which stays valid because kKernels has static storage; order is a loop variable
// and must be captured by value.
const bool kRegistered = []
{
    for (int order = 6; order <= 16; ++order)
        for (const Kernels& k : kKernels)
            if (vptest::canRun(k.cls))
                benchmark::RegisterBenchmark(
                    ("BM_MixedRadix/" + std::string(k.name) + "/" + std::to_string(order)).c_str(),
                    [&k, order](benchmark::State& s) { mixed(s, k, order); });
    return true;
}();
} // namespace

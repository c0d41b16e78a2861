// Real FFT forward + inverse per processor class (forced) and order 5..18, beside FFTW's single-precision
// real transforms planned with FFTW_MEASURE on the same buffers in the same run. MFlops counts
// 2.5·N·log2(N) per real transform, two transforms per iteration. Also the complex transforms of the large
// orders (16..22, where the classes' large-order drivers take over at different orders) per class: they
// compare the classes' drivers with one another.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "support/processor_class.h"
#include "vp.h"

namespace
{
using vptest::canRun;
using vptest::kClassNames;
constexpr int kMinOrder = 5;
constexpr int kMaxOrder = 18;

// The three arrays both libraries use: samples, half spectrum, samples back.
struct Buffers
{
    explicit Buffers(int order)
        : n(size_t{1} << order), in(static_cast<float*>(fftwf_malloc(4 * n))),
          spectrum(static_cast<float*>(fftwf_malloc(4 * (n + 2)))),
          out(static_cast<float*>(fftwf_malloc(4 * n)))
    {
    }
    ~Buffers()
    {
        fftwf_free(in);
        fftwf_free(spectrum);
        fftwf_free(out);
    }
    void fill()
    {
        for (size_t i = 0; i < n; ++i)
            in[i] = std::sin(0.01f * static_cast<float>(i)) + 0.25f * static_cast<float>(i % 7);
    }
    size_t n;
    float *in, *spectrum, *out;
};

void setFlops(benchmark::State& state, size_t n)
{
    const double flops = 2.0 * 2.5 * static_cast<double>(n) * std::log2(static_cast<double>(n));
    state.counters["MFlops"] = benchmark::Counter(flops / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void realFft(benchmark::State& state, int cls, int order)
{
    const vptest::CpuClassGuard forced(cls);
    Buffers b(order);
    b.fill();
    VpFftSpec* spec = nullptr;
    if (vp_fft_real_create_f32(&spec, order, VP_FFT_SCALE_INVERSE, 1) != VP_OK)
    {
        state.SkipWithError("create failed");
        return;
    }
    int32_t bytes = 0;
    vp_fft_real_get_buffer_size_f32(spec, &bytes);
    std::vector<unsigned char> work(static_cast<size_t>(bytes));
    void* w = bytes > 0 ? work.data() : nullptr;
    for (auto _ : state)
    {
        vp_fft_real_forward_f32(b.in, b.spectrum, spec, w);
        vp_fft_real_inverse_f32(b.spectrum, b.out, spec, w);
        benchmark::ClobberMemory();
    }
    setFlops(state, b.n);
    vp_fft_real_free_f32(spec);
}

// Complex forward + inverse, out of place; MFlops counts 5·N·log2(N) per transform.
void complexFft(benchmark::State& state, int cls, int order)
{
    const vptest::CpuClassGuard forced(cls);
    const size_t n = size_t{1} << order;
    std::vector<VpComplexF32> in(n), spectrum(n), out(n);
    for (size_t i = 0; i < n; ++i)
        in[i] = {std::sin(0.01f * static_cast<float>(i)), 0.25f * static_cast<float>(i % 7)};
    VpFftSpec* spec = nullptr;
    if (vp_fft_complex_create_c32(&spec, order, VP_FFT_SCALE_INVERSE, 1) != VP_OK)
    {
        state.SkipWithError("create failed");
        return;
    }
    int32_t bytes = 0;
    vp_fft_complex_get_buffer_size_c32(spec, &bytes);
    std::vector<unsigned char> work(static_cast<size_t>(bytes));
    void* w = bytes > 0 ? work.data() : nullptr;
    for (auto _ : state)
    {
        vp_fft_complex_forward_c32(in.data(), spectrum.data(), spec, w);
        vp_fft_complex_inverse_c32(spectrum.data(), out.data(), spec, w);
        benchmark::ClobberMemory();
    }
    const double flops = 2.0 * 5.0 * static_cast<double>(n) * order;
    state.counters["MFlops"] = benchmark::Counter(flops / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    vp_fft_complex_free_c32(spec);
}

void fftw(benchmark::State& state, int order)
{
    Buffers b(order);
    const int n = 1 << order;
    auto* c = reinterpret_cast<fftwf_complex*>(b.spectrum);
    fftwf_plan fwd = fftwf_plan_dft_r2c_1d(n, b.in, c, FFTW_MEASURE);
    fftwf_plan inv = fftwf_plan_dft_c2r_1d(n, c, b.out, FFTW_MEASURE);
    b.fill();
    for (auto _ : state)
    {
        fftwf_execute(fwd);
        fftwf_execute(inv);
        benchmark::ClobberMemory();
    }
    setFlops(state, b.n);
    fftwf_destroy_plan(fwd);
    fftwf_destroy_plan(inv);
}

const bool kRegistered = []
{
    for (int order = kMinOrder; order <= kMaxOrder; ++order)
    {
        benchmark::RegisterBenchmark(("BM_Fftw/" + std::to_string(order)).c_str(),
                                     [order](benchmark::State& s) { fftw(s, order); });
        for (int cls = 0; cls < 6; ++cls)
            if (canRun(cls))
                benchmark::RegisterBenchmark(
                    ("BM_RealFft/" + std::string(kClassNames[cls]) + "/" + std::to_string(order)).c_str(),
                    [cls, order](benchmark::State& s) { realFft(s, cls, order); });
    }
    for (int order = 16; order <= 22; ++order)
        for (int cls = 0; cls < 6; ++cls)
            if (canRun(cls))
                benchmark::RegisterBenchmark(
                    ("BM_ComplexFft/" + std::string(kClassNames[cls]) + "/" + std::to_string(order)).c_str(),
                    [cls, order](benchmark::State& s) { complexFft(s, cls, order); });
    return true;
}();
} // namespace

// Real FFT per processor class (forced) and order 1..18, beside FFTW's single-precision real transforms
// planned with FFTW_MEASURE on the same buffers in the same run: forward + inverse (BM_RealFft, BM_Fftw) and
// the forward alone (BM_RealFftForward, BM_FftwForward). FFTW's default complex-to-real plan overwrites its
// input, so its inverse cannot run alone on one spectrum: compare inverses as pair minus forward. Ours also
// runs alone (BM_RealFftInverse) for profiling. MFlops counts 2.5·N·log2(N) per real transform. Also the
// complex transforms of the small orders (2..5, the unrolled kernels the real transforms below order 5 do
// not reach) and of the large orders (16..22, where the classes' large-order drivers take over at
// different orders) per class: they compare the classes' kernels and drivers with one another. With
// --benchmark_repetitions every case also reports the minimum over the repetitions (`_min`), the steadiest
// figure on a shared machine. BM_RealFftClassRace compares the classes with one another, interleaved.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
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
constexpr int kMinOrder = 1;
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

void setFlops(benchmark::State& state, size_t n, int transforms)
{
    const double flops = transforms * 2.5 * static_cast<double>(n) * std::log2(static_cast<double>(n));
    state.counters["MFlops"] = benchmark::Counter(flops / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

enum class Direction
{
    Both,
    Forward,
    Inverse
};

void realFft(benchmark::State& state, int cls, int order, Direction dir)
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
    vp_fft_real_forward_f32(b.in, b.spectrum, spec, w);
    for (auto _ : state)
    {
        if (dir != Direction::Inverse)
            vp_fft_real_forward_f32(b.in, b.spectrum, spec, w);
        if (dir != Direction::Forward)
            vp_fft_real_inverse_f32(b.spectrum, b.out, spec, w);
        benchmark::ClobberMemory();
    }
    setFlops(state, b.n, dir == Direction::Both ? 2 : 1);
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

void fftw(benchmark::State& state, int order, bool inverseToo)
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
        if (inverseToo)
            fftwf_execute(inv);
        benchmark::ClobberMemory();
    }
    setFlops(state, b.n, inverseToo ? 2 : 1);
    fftwf_destroy_plan(fwd);
    fftwf_destroy_plan(inv);
}

// The classes against one another in one loop: each iteration runs a short burst of forward + inverse pairs
// on every class in turn, and each class's counter is its fastest burst (ns per pair), beside its ratio to
// class 0-1 (`<class>_vs_sse2`). Interleaving puts every class under the same machine conditions, which
// separate benchmarks a few seconds apart do not get on a shared machine.
void realFftClassRace(benchmark::State& state, int order)
{
    struct Entry
    {
        int cls;
        VpFftSpec* spec = nullptr;
        std::vector<unsigned char> work;
        double best = 1e300;
    };
    Buffers b(order);
    b.fill();
    std::vector<Entry> entries;
    for (int cls : {0, 2, 3, 4, 5})
    {
        if (!canRun(cls))
            continue;
        const vptest::CpuClassGuard forced(cls);
        Entry e{cls};
        vp_fft_real_create_f32(&e.spec, order, VP_FFT_SCALE_INVERSE, 1);
        int32_t bytes = 0;
        vp_fft_real_get_buffer_size_f32(e.spec, &bytes);
        e.work.resize(static_cast<size_t>(bytes) + 1);
        entries.push_back(std::move(e));
    }
    // About 4 million butterfly operations per burst: long enough to time, short enough to interleave.
    const int burst = std::max(1, static_cast<int>(4e6 / (static_cast<double>(b.n) * order)));
    for (auto _ : state)
        for (Entry& e : entries)
        {
            const vptest::CpuClassGuard forced(e.cls);
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < burst; ++i)
            {
                vp_fft_real_forward_f32(b.in, b.spectrum, e.spec, e.work.data());
                vp_fft_real_inverse_f32(b.spectrum, b.out, e.spec, e.work.data());
                benchmark::ClobberMemory();
            }
            const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
            e.best = std::min(e.best, took.count() / burst);
        }
    for (const Entry& e : entries)
    {
        const std::string name = kClassNames[e.cls];
        state.counters[name + "_ns"] = e.best;
        state.counters[name + "_vs_sse2"] = e.best / entries.front().best;
        const vptest::CpuClassGuard forced(e.cls);
        vp_fft_real_free_f32(e.spec);
    }
}

double minimum(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

template <class F> void add(const std::string& name, F f)
{
    benchmark::RegisterBenchmark(name.c_str(), f)->ComputeStatistics("min", minimum);
}

const bool kRegistered = []
{
    const std::pair<const char*, Direction> kDirections[] = {
        {"BM_RealFft/", Direction::Both},
        {"BM_RealFftForward/", Direction::Forward},
        {"BM_RealFftInverse/", Direction::Inverse},
    };
    for (int order = kMinOrder; order <= kMaxOrder; ++order)
    {
        const std::string o = std::to_string(order);
        add("BM_Fftw/" + o, [order](benchmark::State& s) { fftw(s, order, true); });
        add("BM_FftwForward/" + o, [order](benchmark::State& s) { fftw(s, order, false); });
        for (const auto& [prefix, dir] : kDirections)
            for (int cls = 0; cls < 6; ++cls)
                if (canRun(cls))
                    add(prefix + std::string(kClassNames[cls]) + "/" + o,
                        [cls, order, dir = dir](benchmark::State& s) { realFft(s, cls, order, dir); });
    }
    for (int order = 6; order <= 16; ++order)
        benchmark::RegisterBenchmark(("BM_RealFftClassRace/" + std::to_string(order)).c_str(),
                                     [order](benchmark::State& s) { realFftClassRace(s, order); })
            ->Iterations(300);
    for (int order : {2, 3, 4, 5, 16, 17, 18, 19, 20, 21, 22})
        for (int cls = 0; cls < 6; ++cls)
            if (canRun(cls))
                add("BM_ComplexFft/" + std::string(kClassNames[cls]) + "/" + std::to_string(order),
                    [cls, order](benchmark::State& s) { complexFft(s, cls, order); });
    return true;
}();
} // namespace

// Data movement and element-wise arithmetic per processor class (forced), beside memcpy/memset and plain
// loops at the same sizes: 16 to 4096 elements, and arrays of 1, 4 and 64 MiB. Bytes per second count the
// destination array once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "support/processor_class.h"
#include "vp.h"

namespace
{
using vptest::canRun;
using ForcedClass = vptest::CpuClassGuard;
using vptest::kClassNames;

// Element counts of float32 arrays: small blocks, then 1, 4 and 64 MiB.
const int64_t kSizes[] = {16, 64, 256, 1024, 4096, (1 << 20) / 4, (4 << 20) / 4, (64 << 20) / 4};

// Values run from 1.00 to 1.96 and repeat every 97 elements, so index 96 gives 1.96 and index 97
// gives 1.00 again. No element is zero or subnormal. Writing the array here also touches its pages
// before any timing starts.
std::vector<float> ramp(size_t n)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = 1.0f + static_cast<float>(i % 97) * 0.01f;
    return v;
}

// Times one body under one class. The yardsticks pass class 0 because their own marker, -1, is not
// a class index.
template <typename Body> void run(benchmark::State& state, int cls, int64_t bytesPerIteration, Body body)
{
    // Declared ahead of the loop, so forcing the class is not part of the measured time.
    ForcedClass forced(cls);
    for (auto _ : state)
    {
        body();
        // Makes the compiler treat memory as read and written here, so stores of one pass are not
        // dropped because the next pass repeats them.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytesPerIteration);
}

// A negative cls selects the yardstick and any other value the library call under that class. The
// other families below follow the same convention.
void copy(benchmark::State& s, int cls)
{
    // The largest size is 16,777,216 elements, so both n and the byte count 4 * n (67,108,864) fit
    // in 32 bits.
    const auto n = static_cast<int32_t>(s.range(0));
    auto a = ramp(static_cast<size_t>(n)), b = ramp(static_cast<size_t>(n));
    if (cls < 0)
        run(s, 0, 4 * n, [&] { std::memcpy(b.data(), a.data(), 4 * static_cast<size_t>(n)); });
    else
        run(s, cls, 4 * n, [&] { vp_copy_f32(a.data(), b.data(), n); });
}

// The ramp values are overwritten by the first pass; what matters is that the array is already
// allocated and touched.
void fill(benchmark::State& s, int cls)
{
    const auto n = static_cast<int32_t>(s.range(0));
    auto a = ramp(static_cast<size_t>(n));
    if (cls < 0)
        run(s, 0, 4 * n, [&] { std::fill(a.begin(), a.end(), 0.5f); });
    else
        run(s, cls, 4 * n, [&] { vp_fill_f32(0.5f, a.data(), n); });
}

void zero(benchmark::State& s, int cls)
{
    const auto n = static_cast<int32_t>(s.range(0));
    auto a = ramp(static_cast<size_t>(n));
    if (cls < 0)
        run(s, 0, 4 * n, [&] { std::memset(a.data(), 0, 4 * static_cast<size_t>(n)); });
    else
        run(s, cls, 4 * n, [&] { vp_zero_f32(a.data(), n); });
}

// b is both input and destination, so its values keep growing from one pass to the next. Only b
// counts towards the bytes, although a is read as well.
void add(benchmark::State& s, int cls)
{
    const auto n = static_cast<int32_t>(s.range(0));
    auto a = ramp(static_cast<size_t>(n)), b = ramp(static_cast<size_t>(n));
    if (cls < 0)
        run(s, 0, 4 * n,
            [&]
            {
                for (int32_t i = 0; i < n; ++i)
                    b[i] += a[i];
            });
    else
        run(s, cls, 4 * n, [&] { vp_add_inplace_f32(a.data(), b.data(), n); });
}

// The factors in a are at least 1, so repeated products in b never shrink into the subnormal
// range, where arithmetic can be much slower.
void multiply(benchmark::State& s, int cls)
{
    const auto n = static_cast<int32_t>(s.range(0));
    auto a = ramp(static_cast<size_t>(n)), b = ramp(static_cast<size_t>(n));
    if (cls < 0)
        run(s, 0, 4 * n,
            [&]
            {
                for (int32_t i = 0; i < n; ++i)
                    b[i] *= a[i];
            });
    else
        run(s, cls, 4 * n, [&] { vp_mul_inplace_f32(a.data(), b.data(), n); });
    // Lets the result pointer escape, so the compiler has to regard the products as used.
    benchmark::DoNotOptimize(b.data());
}

// Complex multiply-accumulate over arrays of the same byte size as the float32 cases.
void mulAcc(benchmark::State& s, int cls)
{
    // One complex element takes the place of two floats: size 16 becomes 8 elements of 8 bytes,
    // the same 64 bytes as 16 floats.
    const auto n = static_cast<int32_t>(s.range(0) / 2);
    const auto fa = ramp(2 * static_cast<size_t>(n)), fb = ramp(2 * static_cast<size_t>(n));
    std::vector<VpComplexF32> a(static_cast<size_t>(n)), b(a.size()), d(a.size(), VpComplexF32{0, 0});
    // Copies the ramp as interleaved pairs, which relies on VpComplexF32 being two packed floats
    // of 8 bytes in total.
    std::memcpy(a.data(), fa.data(), 8 * a.size());
    std::memcpy(b.data(), fb.data(), 8 * b.size());
    if (cls < 0)
        run(s, 0, 8 * n,
            [&]
            {
                for (int32_t i = 0; i < n; ++i)
                {
                    // The sum for re reads a, b and the old d.re only, so storing it first does
                    // not disturb the im line.
                    d[i].re = (a[i].re * b[i].re - a[i].im * b[i].im) + d[i].re;
                    d[i].im = (a[i].im * b[i].re + a[i].re * b[i].im) + d[i].im;
                }
            });
    else
        run(s, cls, 8 * n, [&] { vp_mul_acc_c32(a.data(), b.data(), d.data(), n); });
}

// Each family gets one yardstick, registered with class -1, and then one benchmark for each class
// that can run here, all over the same sizes.
void registerAll()
{
    struct Family
    {
        const char* name;
        const char* yardstick;
        void (*fn)(benchmark::State&, int);
    };
    const Family families[] = {{"Copy", "Memcpy", copy},
                               {"Fill", "StdFill", fill},
                               {"Zero", "Memset", zero},
                               {"Add", "PlainAdd", add},
                               {"Multiply", "PlainMultiply", multiply},
                               {"MulAccC32", "PlainMulAccC32", mulAcc}};
    for (const Family& f : families)
    {
        auto* y = benchmark::RegisterBenchmark((std::string("BM_") + f.yardstick).c_str(), f.fn, -1);
        for (int64_t n : kSizes)
            y->Arg(n);
        for (int cls = 0; cls < 6; ++cls)
        {
            // Leaves out classes this machine cannot execute, so the set of reported names differs
            // between machines.
            if (!canRun(cls))
                continue;
            auto* b = benchmark::RegisterBenchmark(
                (std::string("BM_") + f.name + "/" + kClassNames[cls]).c_str(), f.fn, cls);
            for (int64_t n : kSizes)
                b->Arg(n);
        }
    }
}

// The initializer runs the registration during static initialization, before main; the comma
// expression only supplies a value to store.
const bool registered = (registerAll(), true);
} // namespace

// Unrolled complex forward FFT kernels of classes 4 and 5.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "fft/sse41_avx/fft_wide_kernels.h"

namespace
{
// One row pairs the unscaled and scaled entry points of a transform of 2^order complex points. The
// flag class5 picks the CPU check and marks the row as a possible twin for a row of the other
// class.
struct Kernel
{
    int order;
    VpFftKernel plain;
    VpFftScaledKernel scaled;
    bool class5;
};
// Each order listed with false needs a row of the same order with true, because the twin test
// dereferences its match without a null check. The order 0 row mixes an SSE2 kernel with an AVX
// one, so the whole row waits for AVX.
const Kernel kKernels[] = {
    {2, vpk_fft_complex_forward_order2_c32_sse41, vpk_fft_complex_forward_order2_scaled_c32_sse41, false},
    {3, vpk_fft_complex_forward_order3_c32_sse41, vpk_fft_complex_forward_order3_scaled_c32_sse41, false},
    {4, vpk_fft_complex_forward_order4_c32_sse41, vpk_fft_complex_forward_order4_scaled_c32_sse41, false},
    {5, vpk_fft_complex_forward_order5_c32_sse41, vpk_fft_complex_forward_order5_scaled_c32_sse41, false},
    {0, vpk_fft_complex_order0_c32_sse2, vpk_fft_complex_order0_scaled_c32_avx, true},
    {1, vpk_fft_complex_order1_c32_avx, vpk_fft_complex_order1_scaled_c32_avx, true},
    {2, vpk_fft_complex_forward_order2_c32_avx, vpk_fft_complex_forward_order2_scaled_c32_avx, true},
    {3, vpk_fft_complex_forward_order3_c32_avx, vpk_fft_complex_forward_order3_scaled_c32_avx, true},
    {4, vpk_fft_complex_forward_order4_c32_avx, vpk_fft_complex_forward_order4_scaled_c32_avx, true},
    {5, vpk_fft_complex_forward_order5_c32_avx, vpk_fft_complex_forward_order5_scaled_c32_avx, true},
    {6, vpk_fft_complex_forward_order6_c32_avx, vpk_fft_complex_forward_order6_scaled_c32_avx, true},
};

bool runnable(const Kernel& k)
{
    return k.class5 ? __builtin_cpu_supports("avx") : __builtin_cpu_supports("sse4.1");
}

std::vector<float> randomValues(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(count);
    for (float& x : v)
        x = d(rng);
    return v;
}

bool sameBits(const float* a, const float* b, int count)
{
    // Comparing bytes is stricter than comparing floats: 0.0f and -0.0f count as different here.
    return std::memcmp(a, b, sizeof(float) * count) == 0;
}

// 64-byte aligned storage with room for an offset.
struct Buffer
{
    // The 32 spare floats cover the worst case: up to 15 floats skipped to reach a 64-byte
    // boundary plus the largest offset used, 7, makes 22.
    explicit Buffer(int floats) : raw(floats + 32, 0.0f) {}
    float* at(int offsetFloats)
    {
        auto p = reinterpret_cast<uintptr_t>(raw.data());
        // Rounds up to a multiple of 64, so address 0x1010 becomes 0x1040; the offset then moves a
        // known number of floats off that boundary.
        return reinterpret_cast<float*>((p + 63) & ~uintptr_t{63}) + offsetFloats;
    }
    std::vector<float> raw;
};
} // namespace

TEST(FftWideSmall, ForwardAgreesWithTheDft)
{
    for (const Kernel& k : kKernels)
    {
        if (!runnable(k))
            continue;
        const int n = 1 << k.order;
        const std::vector<float> x = randomValues(2 * n, 7 + k.order);
        std::vector<float> y(2 * n), ys(2 * n);
        k.plain(x.data(), y.data());
        k.scaled(x.data(), ys.data(), 0.25f);
        double err = 0, ref = 0;
        for (int f = 0; f < n; ++f)
        {
            long double re = 0, im = 0;
            for (int j = 0; j < n; ++j)
            {
                // Reducing j * f modulo n keeps the angle within one turn, where sine and cosine
                // lose less precision. With n = 8, j = 3 and f = 5, the product 15 becomes 7.
                const long double a =
                    -2.0L * 3.14159265358979323846264338L * static_cast<long double>((j * f) % n) / n;
                re += x[2 * j] * std::cos(a) - x[2 * j + 1] * std::sin(a);
                im += x[2 * j] * std::sin(a) + x[2 * j + 1] * std::cos(a);
            }
            // Squared errors are summed over all bins and later divided by the spectrum's energy,
            // so the final bound is relative and does not depend on the size of single bins.
            err += std::pow((double)(y[2 * f] - re), 2) + std::pow((double)(y[2 * f + 1] - im), 2);
            ref += (double)(re * re + im * im);
            ASSERT_NEAR(ys[2 * f], 0.25 * (double)re, 1e-6 * n) << "order " << k.order << " bin " << f;
            ASSERT_NEAR(ys[2 * f + 1], 0.25 * (double)im, 1e-6 * n) << "order " << k.order << " bin " << f;
        }
        // The allowance grows with the number of radix-2 stages: 2e-7 at order 0, 1.4e-6 at order
        // 6.
        EXPECT_LT(std::sqrt(err / ref), 2e-7 * (k.order + 1))
            << "order " << k.order << (k.class5 ? " avx" : "");
    }
}

TEST(FftWideSmall, ImpulseAndConstantAreExact)
{
    for (const Kernel& k : kKernels)
    {
        if (!runnable(k))
            continue;
        const int n = 1 << k.order;
        std::vector<float> x(2 * n, 0.0f), y(2 * n);
        x[0] = 1.0f;
        k.plain(x.data(), y.data());
        for (int f = 0; f < n; ++f)
        {
            EXPECT_EQ(y[2 * f], 1.0f) << "order " << k.order << " bin " << f;
            EXPECT_EQ(y[2 * f + 1], 0.0f) << "order " << k.order << " bin " << f;
        }
        // Only real parts are set; the imaginary ones are still zero from the construction of x,
        // so the sum in bin 0 is exactly n.
        for (int j = 0; j < n; ++j)
            x[2 * j] = 1.0f;
        k.plain(x.data(), y.data());
        EXPECT_EQ(y[0], static_cast<float>(n));
        // Counts floats, not bins, so that starting at 1 also covers the imaginary part of bin 0.
        for (int f = 1; f < 2 * n; ++f)
            EXPECT_EQ(y[f], 0.0f) << "order " << k.order << " float " << f;
    }
}

TEST(FftWideSmall, InPlaceOffsetAndUnitScaleGiveTheSameBits)
{
    for (const Kernel& k : kKernels)
    {
        if (!runnable(k))
            continue;
        const int n = 1 << k.order;
        const std::vector<float> x = randomValues(2 * n, 11 + k.order);
        Buffer a(2 * n), b(2 * n);
        // The reference run is out of place into 64-byte aligned storage; the runs below are
        // compared with it.
        k.plain(x.data(), a.at(0));
        for (int off : {0, 1, 2, 3, 5, 7})
        {
            std::memcpy(b.at(off), x.data(), sizeof(float) * 2 * n);
            k.plain(b.at(off), b.at(off));
            EXPECT_TRUE(sameBits(a.at(0), b.at(off), 2 * n)) << "order " << k.order << " offset " << off;
            // The in-place call above overwrote its input, so the samples are loaded again.
            std::memcpy(b.at(off), x.data(), sizeof(float) * 2 * n);
            // Multiplying by 1.0f never rounds, so the scaled kernel has to reproduce the unscaled
            // bits.
            k.scaled(b.at(off), b.at(off), 1.0f);
            EXPECT_TRUE(sameBits(a.at(0), b.at(off), 2 * n))
                << "scaled, order " << k.order << " offset " << off;
        }
    }
}

TEST(FftWideSmall, ClassTwinsAgreeBitForBit)
{
    if (!__builtin_cpu_supports("avx"))
        GTEST_SKIP();
    for (const Kernel& k4 : kKernels)
    {
        if (k4.class5)
            continue;
        const Kernel* k5 = nullptr;
        // Looks up the class-5 row of the same order; the outer loop has already passed over the
        // class-5 rows themselves.
        for (const Kernel& k : kKernels)
            if (k.class5 && k.order == k4.order)
                k5 = &k;
        const int n = 1 << k4.order;
        const std::vector<float> x = randomValues(2 * n, 3 + k4.order);
        std::vector<float> a(2 * n), b(2 * n);
        k4.plain(x.data(), a.data());
        k5->plain(x.data(), b.data());
        EXPECT_TRUE(sameBits(a.data(), b.data(), 2 * n)) << "order " << k4.order;
        // 0.1f is not a power of two, so multiplying by it rounds, and the stage at which it is
        // applied can show in the last bits.
        k4.scaled(x.data(), a.data(), 0.1f);
        k5->scaled(x.data(), b.data(), 0.1f);
        // The factor enters at another stage in the scaled 16- and 32-point kernels.
        if (k4.order < 4)
            EXPECT_TRUE(sameBits(a.data(), b.data(), 2 * n)) << "scaled, order " << k4.order;
        else
            for (int i = 0; i < 2 * n; ++i)
                EXPECT_NEAR(a[i], b[i], 1e-6) << "scaled, order " << k4.order;
    }
}

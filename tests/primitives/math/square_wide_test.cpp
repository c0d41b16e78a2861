// Float64, complex float32 and complex float64 squares of classes 0-1, 2-3 and 4: bit-exact against
// per-element models of each class copy's forms (which elements of the classes 2-3 complex float32 kernel
// are single depends on the destination), at every tail, both destination offsets, in place, long runs that
// prefetch; the documented values where the forms differ.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/math_copies.h"
#include "support/processor_class.h"
#include "primitives/math/math_support.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::GuardedBuffer;

struct SquareCopy
{
    int cls;
    decltype(vpk_math_square_f64_sse2)* f64;
    decltype(vpk_math_square_c32_sse2)* c32;
    decltype(vpk_math_square_c64_sse2)* c64;
};
SquareCopy copiesOf(int cls)
{
    return {cls, vpk_math_square_f64_copies[cls], vpk_math_square_c32_copies[cls],
            vpk_math_square_c64_copies[cls]};
}
const SquareCopy kCopies[] = {copiesOf(0), copiesOf(2), copiesOf(4)};

enum class Form
{
    Difference,         // re re - im im, re im + re im
    SumTimesDifference, // (re + im)(re - im), re im + re im
    DoubledImaginary,   // (re - im)(re + im), re (im + im)
};

template <typename T> void modelComplex(const T* z, T* out, Form f)
{
    const T re = z[0], im = z[1];
    out[0] = f == Form::Difference ? re * re - im * im : (re + im) * (re - im);
    out[1] = f == Form::DoubledImaginary ? re * (im + im) : re * im + re * im;
}

// Form of element i of n for a copy, given the destination address.
Form c32Form(int cls, int32_t i, int32_t n, uintptr_t dst)
{
    if (cls != 2)
        return Form::Difference;
    const int32_t head = (dst & 8) != 0 ? 1 : 0;
    const bool single = i < head || ((n - head) % 2 == 1 && i == n - 1);
    return single ? Form::SumTimesDifference : Form::DoubledImaginary;
}

template <typename T> std::vector<T> inputs(size_t count, uint64_t seed)
{
    mathtest::Lcg g(seed);
    std::vector<T> v;
    for (size_t k = 0; k < count; ++k)
    {
        const T m =
            static_cast<T>(std::ldexp(1.0 + g.next() / 4294967296.0, static_cast<int>(g.next() % 40) - 20));
        v.push_back(g.next() % 2 ? -m : m);
    }
    // Specials: an overflowing pair, a doubled imaginary part that overflows alone, a rounding-sensitive
    // pair.
    const T big = sizeof(T) == 4 ? T(1e20) : T(1e160);
    const T huge = sizeof(T) == 4 ? T(2e38) : T(1e308);
    const T pairs[][2] = {{big, big},    {T(0.5), huge},      {T(1) + std::ldexp(T(1), -12), T(1)},
                          {T(0), -T(0)}, {T(INFINITY), T(1)}, {T(NAN), T(2)}};
    for (size_t k = 0; k < 6 && 2 * (3 + 5 * k) + 1 < count; ++k)
    {
        v[2 * (3 + 5 * k)] = pairs[k][0];
        v[2 * (3 + 5 * k) + 1] = pairs[k][1];
    }
    return v;
}

class MathSquareWide : public ::testing::Test
{
};

TEST_F(MathSquareWide, MatchesModelsAtEveryLayout)
{
    const std::vector<float> zf = inputs<float>(2 * 2200, 3);
    const std::vector<double> zd = inputs<double>(2 * 2200, 4);
    for (const SquareCopy& c : kCopies)
    {
        if (!vptest::canRun(c.cls))
            continue;
        for (uint32_t mode : mathtest::kModesAndRoundings)
        {
            vptest::MxcsrGuard guard(mode);
            std::vector<int32_t> counts;
            for (int32_t n = 1; n <= 17; ++n)
                counts.push_back(n);
            for (int32_t n : {1023, 1024, 2047, 2048, 2200})
                counts.push_back(n);
            for (int32_t n : counts)
                for (size_t off : {0, 8})
                {
                    // float64 (the first n values of the complex float64 input).
                    GuardedBuffer<double> sd(n, (off + 8) % 16), dd(n, off), io(n, off);
                    std::vector<double> want(n);
                    for (int32_t i = 0; i < n; ++i)
                    {
                        sd[i] = io[i] = zd[i];
                        want[i] = zd[i] * zd[i];
                    }
                    c.f64(sd.data(), dd.data(), n);
                    c.f64(io.data(), io.data(), n);
                    ASSERT_TRUE(mathtest::sameBits(dd.data(), want.data(), 8 * n)) << c.cls << " f64 " << n;
                    ASSERT_TRUE(mathtest::sameBits(io.data(), want.data(), 8 * n)) << c.cls << " f64 " << n;

                    // complex float64.
                    GuardedBuffer<double> sc(2 * n, (off + 8) % 16), dc(2 * n, off), ioc(2 * n, off);
                    std::vector<double> wantC(2 * n);
                    const Form f64Form = c.cls == 2 ? Form::SumTimesDifference : Form::Difference;
                    for (int32_t i = 0; i < 2 * n; ++i)
                        sc[i] = ioc[i] = zd[i];
                    for (int32_t i = 0; i < n; ++i)
                        modelComplex(&zd[2 * i], &wantC[2 * i], f64Form);
                    c.c64(sc.data(), dc.data(), n);
                    c.c64(ioc.data(), ioc.data(), n);
                    ASSERT_TRUE(mathtest::sameBits(dc.data(), wantC.data(), 16 * n)) << c.cls << " c64 " << n;
                    ASSERT_TRUE(mathtest::sameBits(ioc.data(), wantC.data(), 16 * n))
                        << c.cls << " c64 " << n;

                    // complex float32.
                    GuardedBuffer<float> sf(2 * n, (off + 4) % 16), df(2 * n, off), iof(2 * n, off);
                    std::vector<float> wantF(2 * n);
                    for (int32_t i = 0; i < 2 * n; ++i)
                        sf[i] = iof[i] = zf[i];
                    const uintptr_t at = reinterpret_cast<uintptr_t>(df.data());
                    for (int32_t i = 0; i < n; ++i)
                        modelComplex(&zf[2 * i], &wantF[2 * i], c32Form(c.cls, i, n, at));
                    c.c32(reinterpret_cast<const VpComplexF32*>(sf.data()),
                          reinterpret_cast<VpComplexF32*>(df.data()), n);
                    c.c32(reinterpret_cast<const VpComplexF32*>(iof.data()),
                          reinterpret_cast<VpComplexF32*>(iof.data()), n);
                    ASSERT_TRUE(mathtest::sameBits(df.data(), wantF.data(), 8 * n))
                        << c.cls << " c32 " << n << " " << off;
                    ASSERT_TRUE(mathtest::sameBits(iof.data(), wantF.data(), 8 * n)) << c.cls << " c32 " << n;
                }
        }
    }
}

TEST_F(MathSquareWide, ValuesWhereTheFormsDiffer)
{
    const float e12 = std::ldexp(1.0f, -12);
    const double e27 = std::ldexp(1.0, -27);
    for (const SquareCopy& c : kCopies)
    {
        if (!vptest::canRun(c.cls))
            continue;
        const bool sumForm = c.cls == 2;
        // (1e20, 1e20): inf - inf or an exact zero difference.
        alignas(16) float big[2] = {1e20f, 1e20f}, outBig[2];
        c.c32(reinterpret_cast<const VpComplexF32*>(big), reinterpret_cast<VpComplexF32*>(outBig), 1);
        EXPECT_EQ(sumForm ? outBig[0] == 0.0f : std::isnan(outBig[0]), true) << c.cls;
        EXPECT_EQ(outBig[1], INFINITY);
        // Rounding of the real part; the imaginary part is the same in every copy.
        alignas(16) float zf[8] = {1 + e12, 1, 1 + e12, 1, 1 + e12, 1, 1 + e12, 1}, outF[8];
        c.c32(reinterpret_cast<const VpComplexF32*>(zf), reinterpret_cast<VpComplexF32*>(outF), 4);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(outF[2 * k],
                      sumForm ? std::ldexp(1.0f, -11) + std::ldexp(1.0f, -24) : std::ldexp(1.0f, -11));
            EXPECT_EQ(outF[2 * k + 1], 2 + std::ldexp(1.0f, -11));
        }
        alignas(16) double zd[2] = {1 + e27, 1}, outD[2];
        c.c64(zd, outD, 1);
        EXPECT_EQ(outD[0], sumForm ? std::ldexp(1.0, -26) + std::ldexp(1.0, -54) : std::ldexp(1.0, -26));
        EXPECT_EQ(outD[1], 2 + std::ldexp(1.0, -26));
        // float64: -1.5, 1e-200 (below the smallest subnormal), 2^512 (overflow), -0.
        alignas(16) double x[5] = {3, -1.5, 1e-200, std::ldexp(1.0, 512), -0.0}, y[5];
        c.f64(x, y, 5);
        const double want[5] = {9, 2.25, 0, INFINITY, 0};
        ASSERT_TRUE(mathtest::sameBits(y, want, sizeof y)) << c.cls;
    }
}
} // namespace
} // namespace KQ_UNITY_ID

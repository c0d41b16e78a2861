// Square and polar-to-complex: bit-exact against the scalar models at every layout, the special values,
// accuracy of the polar conversion against libm and its control-register effect.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/math_copies.h"
#include "primitives/math/math_model.h"
#include "primitives/math/math_support.h"
#include "primitives/support.h"
#include "vp.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using mathtest::kModes;
using vptest::bitsOf;
using vptest::floatOf;
using vptest::GuardedBuffer;
using vptest::runtime;

// Runs the public square and polar-to-complex calls, and the polar kernel with two output arrays,
// over short lengths and shifted buffers, and compares the results with products formed here, a
// scalar model, libm or another kernel. The layout tests set the control register first, because
// expected and actual values must come from the same rounding and denormal settings. They then
// fill the buffers, work out the expected values, make the call and compare bits. Runs that
// overwrite their inputs come after everything that still needs those inputs.
class MathSquare : public vptest::PerClass
{
};
class MathPolar : public vptest::PerClass
{
};

TEST_P(MathSquare, MatchesProductsAtEveryLayout)
{
    // The range reaches past the square root of the largest float, so some products may overflow:
    // 3e19 squared is 9e38, above about 3.4e38.
    const std::vector<float> in = mathtest::values(80, -3e19f, 3e19f, 31, true);
    for (uint32_t mode : kModes)
    {
        // Must precede the loop that fills want: the scalar products there have to round and treat
        // denormals as the call does.
        vptest::MxcsrGuard g(mode);
        for (int32_t n = 1; n <= 70; ++n)
            for (size_t off = 0; off < 64; off += 4)
            {
                // Source and destination offsets differ by 8 modulo 32, so the two arrays are not
                // equally placed within a 32-byte block.
                GuardedBuffer<float> src(n, (off + 8) % 32), dst(n, off);
                std::vector<float> want(n);
                for (int32_t i = 0; i < n; ++i)
                {
                    src[i] = in[i];
                    want[i] = in[i] * in[i];
                }
                ASSERT_EQ(vp_square_f32(src.data(), dst.data(), n), VP_OK);
                ASSERT_TRUE(mathtest::sameBits(dst.data(), want.data(), 4 * n))
                    << "n=" << n << " off=" << off;
                // The in-place run overwrites src, so it follows the separate-destination run. The
                // buffers are built and filled again for the next layout.
                ASSERT_EQ(vp_square_f32(src.data(), src.data(), n), VP_OK);
                ASSERT_TRUE(mathtest::sameBits(src.data(), want.data(), 4 * n)) << "in place n=" << n;
            }
    }
}

TEST_P(MathSquare, SpecialValuesAndLongArrays)
{
    const float in[7] = {-0.0f, INFINITY, -INFINITY, runtime(NAN), 3.0f, -2e19f, 1e-20f};
    float out[7];
    ASSERT_EQ(vp_square_f32(in, out, 7), VP_OK);
    // Comparing bits tells +0 from -0, which a float comparison would not: the square of -0 has to
    // be +0.
    EXPECT_EQ(bitsOf(out[0]), 0u);
    EXPECT_EQ(out[1], INFINITY);
    EXPECT_EQ(out[2], INFINITY);
    EXPECT_TRUE(std::isnan(out[3]));
    EXPECT_EQ(out[4], 9.0f);
    // 2e19 squared is 4e38, too large for a float, so the finite input becomes infinity.
    EXPECT_EQ(out[5], INFINITY);
    // The result is denormal. The tolerance is a thousandth of it, so a kernel that flushed it to
    // zero would fail.
    EXPECT_NEAR(out[6], 1e-40f, 1e-43f);

    // The prefetching and streaming thresholds change only speed.
    for (int32_t n : {4095, 4096, 4097, 524288, 524289})
    {
        std::vector<float> x = mathtest::values(n, -10.0f, 10.0f, 32, false), y(n);
        ASSERT_EQ(vp_square_f32(x.data(), y.data(), n), VP_OK);
        for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(y[i], x[i] * x[i]) << n << " " << i;
        // Starting at element 1 shifts the array by four bytes and shortens it by one, so 4097
        // becomes a 4096-element in-place run. y was checked against the products just above and
        // now serves as the reference; index i still matches in both arrays.
        ASSERT_EQ(vp_square_f32(x.data() + 1, x.data() + 1, n - 1), VP_OK);
        for (int32_t i = 1; i < n; ++i)
            ASSERT_EQ(x[i], y[i]) << n << " " << i;
    }
}

TEST_P(MathPolar, MatchesModelAtEveryLayout)
{
    const std::vector<float> mag = mathtest::values(40, -4.0f, 4.0f, 41, true);
    const std::vector<float> ph = mathtest::values(40, -300.0f, 300.0f, 42, true);
    for (uint32_t mode : kModes)
    {
        vptest::MxcsrGuard g(mode);
        for (int32_t n = 1; n <= 40; ++n)
            for (size_t off = 0; off < 32; off += 4)
            {
                // The magnitude and phase offsets differ by 4 modulo 16, so the two inputs do not
                // share a 16-byte alignment in these layouts.
                GuardedBuffer<float> m(n, off), p(n, (off + 4) % 16);
                GuardedBuffer<VpComplexF32> d(n, off % 16);
                // Holds real parts at even and imaginary parts at odd indices, matching the order
                // in which the complex output is read as plain floats below.
                std::vector<float> want(2 * n);
                for (int32_t i = 0; i < n; ++i)
                {
                    m[i] = mag[i];
                    p[i] = ph[i];
                    mathmodel::polar(mag[i], ph[i], want[2 * i], want[2 * i + 1]);
                }
                ASSERT_EQ(vp_polar_to_complex_f32(m.data(), p.data(), d.data(), n), VP_OK);
                // Which of two NaN operands a product passes on is the compiler's choice of operand order.
                ASSERT_TRUE(
                    mathtest::sameBitsOrNan(reinterpret_cast<const float*>(d.data()), want.data(), 2 * n))
                    << "n=" << n << " off=" << off;
            }
    }
}

TEST_P(MathPolar, WorkedValues)
{
    struct Row
    {
        // The phase is kept as bits and the magnitude as a float; the bits let a row state exactly
        // which float it means, including the sign of zero.
        float mag;
        uint32_t phase;
        float re, im;
    };
    const Row rows[] = {
        {1.0f, 0x00000000u, floatOf(0x3f7fffffu), 0.0f},
        {1.0f, 0x80000000u, floatOf(0x3f7fffffu), 0.0f}, // -0 gives the same as +0
        {-2.0f, 0x00000000u, -1.99999988f, -0.0f},
        {1.0f, 0x40490fdbu, -1.0f, -8.742278e-8f},
        {1.0f, 0xc0490fdbu, -1.0f, 8.742278e-8f},
        {1.0f, 0x3fc90fdbu, 4.371139e-8f, 0.99999994f},
        {1.0f, 0x3f800000u, 0.54030228f, 0.84147096f},
        {1.0f, 0xbf800000u, 0.54030228f, -0.84147096f},
    };
    for (const Row& r : rows)
    {
        const float m = runtime(r.mag), p = runtime(floatOf(r.phase));
        VpComplexF32 c;
        ASSERT_EQ(vp_polar_to_complex_f32(&m, &p, &c, 1), VP_OK);
        // Floats between 0.5 and 1 are about 6e-8 apart, so 2e-8 accepts only the listed value
        // there: 1.0 instead of 0x3f7fffff would fail.
        EXPECT_NEAR(c.re, r.re, 2e-8f) << std::hex << r.phase;
        EXPECT_NEAR(c.im, r.im, 2e-8f) << std::hex << r.phase;
        // The tolerance check treats -0 and +0 as equal, so the sign is tested separately.
        // Magnitude -2 with phase 0 must give an imaginary part of -0.
        EXPECT_EQ(std::signbit(c.im), std::signbit(r.im)) << std::hex << r.phase;
    }
    const float m[3] = {1.0f, 1.0f, 1.0f}, p[3] = {runtime(NAN), INFINITY, -INFINITY};
    VpComplexF32 c[3];
    vp_polar_to_complex_f32(m, p, c, 3);
    EXPECT_TRUE(std::isnan(c[0].re) && std::isnan(c[0].im));
    // An infinite phase gives infinities, not the NaN that libm's cosine returns. The real part is
    // positive for both signs, while the imaginary part takes the sign of the phase.
    EXPECT_EQ(c[1].re, INFINITY);
    EXPECT_EQ(c[1].im, INFINITY);
    EXPECT_EQ(c[2].re, INFINITY);
    EXPECT_EQ(c[2].im, -INFINITY);
}

TEST_P(MathPolar, AccuracyAgainstLibmUpToPi)
{
    // With 100001 points the 100000 steps are about 6.3e-5 wide and include both ends. Magnitude 1
    // makes the parts plain cosine and sine, so their errors are absolute.
    const int32_t n = 100001;
    std::vector<float> m(n, 1.0f), p(n);
    for (int32_t i = 0; i < n; ++i)
        p[i] = -3.14159265f + 6.2831853f * static_cast<float>(i) / static_cast<float>(n - 1);
    std::vector<VpComplexF32> c(n);
    ASSERT_EQ(vp_polar_to_complex_f32(m.data(), p.data(), c.data(), n), VP_OK);
    double worst = 0.0;
    for (int32_t i = 0; i < n; ++i)
    {
        // The reference uses the rounded float phase that the kernel received, widened to double,
        // so error in building the grid is not counted against the kernel.
        const double x = p[i];
        worst = std::max({worst, std::fabs(c[i].re - std::cos(x)), std::fabs(c[i].im - std::sin(x))});
    }
    EXPECT_LE(worst, 1.5e-7);
}

TEST_P(MathPolar, RestoresTheControlRegisterLessTwoFlags)
{
    // Flags set before the call survive except denormal and underflow; nothing raised inside survives.
    const uint32_t before = 0x1F80u | 0x8040u | 0x0002u | 0x0010u | 0x0004u;
    vptest::MxcsrGuard g(before);
    const float m[2] = {runtime(1e30f), 1.0f}, p[2] = {runtime(NAN), runtime(1e10f)};
    VpComplexF32 c[2];
    vp_polar_to_complex_f32(m, p, c, 2);
    // The starting value is 0x9fd6 and the mask clears 0x0012, leaving 0x9fc4. The divide-by-zero
    // flag and both denormal modes stay, and the invalid and inexact flags must still be clear.
    EXPECT_EQ(_mm_getcsr(), before & 0xffedu);
}

TEST_P(MathPolar, ArgumentChecks)
{
    float m = 1.0f, p = 0.0f;
    VpComplexF32 c{5.0f, 5.0f};
    // Null pointer and zero count together must report the pointer, which fixes the order of the
    // two checks.
    EXPECT_EQ(vp_polar_to_complex_f32(&m, nullptr, &c, 0), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_polar_to_complex_f32(nullptr, &p, &c, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_polar_to_complex_f32(&m, &p, nullptr, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_polar_to_complex_f32(&m, &p, &c, 0), VP_ERR_SIZE);
    EXPECT_EQ(vp_square_f32(nullptr, &m, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_square_f32(&m, &p, 0), VP_ERR_SIZE);
    // c and p were passed as outputs to rejected calls, so their starting values show that nothing
    // was written.
    EXPECT_EQ(c.re, 5.0f);
    EXPECT_EQ(p, 0.0f);
}

VP_INSTANTIATE_PER_CLASS(MathSquare);
// The kernel that writes real and imaginary parts to two arrays: the interleaved kernel's arithmetic, so
// its bits at every length and layout, also when the parts replace the magnitudes and phases (either way
// round), and the control register left as the interleaved kernel leaves it.
TEST_P(MathPolar, SplitKernelMatchesInterleaved)
{
    // The split kernel is the copy for the class under test; the reference below is the SSE2
    // interleaved kernel for every class.
    auto* split = vpk_cvt_polar_to_real_imag_f32_copies[cls()];
    const std::vector<float> mag = mathtest::values(40, -4.0f, 4.0f, 43, true);
    const std::vector<float> ph = mathtest::values(40, -300.0f, 300.0f, 44, true);
    for (uint32_t mode : kModes)
        for (int32_t n = 1; n <= 40; ++n)
            for (size_t off : {0, 4, 8, 12})
                for (int layout = 0; layout < 3; ++layout) // apart, over the inputs, over them crosswise
                {
                    // The added low bit is the invalid flag, so the comparison of registers also
                    // covers a flag that was already set on entry.
                    vptest::MxcsrGuard g(mode | 0x0001u);
                    GuardedBuffer<float> m(n, off), p(n, (off + 4) % 16), re(n, (off + 8) % 16), im(n);
                    GuardedBuffer<VpComplexF32> c(n);
                    for (int32_t i = 0; i < n; ++i)
                        m[i] = mag[i], p[i] = ph[i];
                    // Has to run before the split kernel, which overwrites m and p in layouts 1
                    // and 2.
                    vpk_cvt_polar_to_complex_f32_sse2(m.data(), p.data(), c.data(), n);
                    const uint32_t csrAfter = _mm_getcsr();
                    // Gives the split kernel the same starting register as the reference had;
                    // otherwise it would start from what the reference left behind.
                    _mm_setcsr(mode | 0x0001u);
                    float* outRe = layout == 0 ? re.data() : layout == 1 ? m.data() : p.data();
                    float* outIm = layout == 0 ? im.data() : layout == 1 ? p.data() : m.data();
                    split(m.data(), p.data(), outRe, outIm, n);
                    ASSERT_EQ(_mm_getcsr(), csrAfter);
                    // Bits must agree even for NaN results, which is stricter than the comparison
                    // with the scalar model.
                    for (int32_t i = 0; i < n; ++i)
                        ASSERT_TRUE(bitsOf(outRe[i]) == bitsOf(c[i].re) &&
                                    bitsOf(outIm[i]) == bitsOf(c[i].im))
                            << "n " << n << " off " << off << " layout " << layout << " i " << i;
                }
}

VP_INSTANTIATE_PER_CLASS(MathPolar);
} // namespace
} // namespace KQ_UNITY_ID

// Clamps, float32/float64 conversions, absolute value and complex values from parts: the element rules
// of every class at every layout, the class differences for NaN, and the argument checks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "math/math_kernels.h"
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

// The three fixtures add nothing to PerClass. They exist so that each suite has its own name and
// instantiation; inside a test, cls() is the class being run and selects the expected rule.
class MathClamp : public vptest::PerClass
{
};
class MathConvert : public vptest::PerClass
{
};
class MathBits : public vptest::PerClass
{
};

const float kNan = floatOf(0x7FC00000u);

// The comparison is false for a NaN on either side and for a tie, and then the level is returned.
// So a NaN x becomes the level, a NaN level replaces every x, and x = -0.0 with l = 0.0 gives
// +0.0.
float clampBelowRule(float x, float l)
{
    return x > l ? x : l;
}
// Mirror of the rule above with the same operand order, so ties and NaNs again yield the level.
// Only clampAboveLevelFirst departs from this.
float clampAboveRule(float x, float l)
{
    return x < l ? x : l;
}
// The class-5 in-place clamp puts the level first.
float clampAboveLevelFirst(float x, float l)
{
    // With the operands exchanged, a failed comparison returns x: a NaN element survives, a NaN
    // level changes nothing, and x = -0.0 against l = 0.0 stays -0.0, where clampAboveRule would
    // give +0.0.
    return l < x ? l : x;
}

TEST_P(MathClamp, ElementRuleAtEveryLayout)
{
    std::vector<float> in = mathtest::values(48, -2.0f, 2.0f, 51, true);
    in[3] = 0.5f; // equal to the level
    // The two zero levels compare equal but differ in bits, so with a bitwise comparison they
    // reveal which operand a kernel returns on a tie.
    for (float level : {0.5f, -0.0f, 0.0f})
        for (int32_t n = 1; n <= 41; ++n)
            for (size_t off = 0; off < 32; off += 4)
            {
                // Source and destination offsets differ by 12 modulo 16, so the two never share
                // the same position within a 16-byte block: off = 0 puts the source at 12, off =
                // 20 puts it at 0.
                GuardedBuffer<float> src(n, (off + 12) % 32), dst(n, off), inplace(n, off);
                std::vector<float> below(n), above(n), above1(n);
                for (int32_t i = 0; i < n; ++i)
                {
                    src[i] = inplace[i] = in[i];
                    below[i] = clampBelowRule(in[i], level);
                    above[i] = clampAboveRule(in[i], level);
                    // Only the in-place form changes rule in class 5; the separate-buffer call is
                    // held to clampAboveRule in every class.
                    above1[i] = cls() == 5 ? clampAboveLevelFirst(in[i], level) : above[i];
                }
                // Both separate-buffer calls must come before the last call of this loop body,
                // which overwrites src.
                ASSERT_EQ(vp_clamp_below_f32(src.data(), dst.data(), n, level), VP_OK);
                ASSERT_TRUE(mathtest::sameBits(dst.data(), below.data(), 4 * n)) << n << " " << off;
                ASSERT_EQ(vp_clamp_above_f32(src.data(), dst.data(), n, level), VP_OK);
                ASSERT_TRUE(mathtest::sameBits(dst.data(), above.data(), 4 * n)) << n << " " << off;
                ASSERT_EQ(vp_clamp_above_inplace_f32(inplace.data(), n, level), VP_OK);
                ASSERT_TRUE(mathtest::sameBits(inplace.data(), above1.data(), 4 * n)) << n << " " << off;
                // Same source and destination clamps in place.
                ASSERT_EQ(vp_clamp_below_f32(src.data(), src.data(), n, level), VP_OK);
                ASSERT_TRUE(mathtest::sameBits(src.data(), below.data(), 4 * n)) << n << " " << off;
            }
}

TEST_P(MathClamp, NanAndEqualValues)
{
    const float in[4] = {2.0f, 0.5f, runtime(kNan), INFINITY};
    float out[4];
    ASSERT_EQ(vp_clamp_above_f32(in, out, 4, 1.0f), VP_OK);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.5f);
    EXPECT_EQ(out[2], 1.0f);
    EXPECT_EQ(out[3], 1.0f);
    float a[4] = {2.0f, 0.5f, runtime(kNan), INFINITY};
    ASSERT_EQ(vp_clamp_above_inplace_f32(a, 4, 1.0f), VP_OK);
    // In class 5 the test 1.0 < NaN fails and the element is kept; elsewhere NaN < 1.0 fails and
    // the level 1.0 is stored.
    EXPECT_EQ(std::isnan(a[2]), cls() == 5);

    const float b[4] = {-1.0f, 0.5f, runtime(kNan), -0.0f};
    ASSERT_EQ(vp_clamp_below_f32(b, out, 4, 0.0f), VP_OK);
    // Index 1 is left out because 0.5 lies above the level and survives. The others must be
    // exactly +0.0; comparing bits matters for element 3, since -0.0 == 0.0 would hide a kept
    // sign.
    for (int i : {0, 2, 3})
        EXPECT_EQ(bitsOf(out[i]), 0u) << i;

    // A NaN level turns everything into NaN, except in the class-5 in-place form.
    ASSERT_EQ(vp_clamp_below_f32(in, out, 4, runtime(kNan)), VP_OK);
    for (float v : out)
        EXPECT_TRUE(std::isnan(v));
    float c[2] = {1.0f, -3.0f};
    ASSERT_EQ(vp_clamp_above_inplace_f32(c, 2, runtime(kNan)), VP_OK);
    // For c[0] = 1.0 the class-5 rule evaluates NaN < 1.0, which is false, and returns the
    // element; the other classes evaluate 1.0 < NaN and return the NaN level.
    EXPECT_EQ(std::isnan(c[0]), cls() != 5);
}

TEST_P(MathClamp, ChecksComeBeforeWriting)
{
    float x[2] = {3.0f, 4.0f}, y[2] = {7.0f, 7.0f};
    // Pointer and count are both bad here, and the pointer error is expected, which fixes the
    // order of the two checks.
    EXPECT_EQ(vp_clamp_below_f32(nullptr, y, 0, 1.0f), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_clamp_above_f32(x, nullptr, 2, 1.0f), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_clamp_above_inplace_f32(nullptr, 2, 1.0f), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_clamp_below_f32(x, y, 0, 1.0f), VP_ERR_SIZE);
    EXPECT_EQ(vp_clamp_above_inplace_f32(x, -1, 1.0f), VP_ERR_SIZE);
    // The starting values act as sentinels: a call that wrote before finishing its checks would
    // disturb them.
    EXPECT_EQ(y[0], 7.0f);
    EXPECT_EQ(x[0], 3.0f);
}

// The checking layer rejects relation codes other than 0 and 4, after the pointer and count checks.
TEST(MathThreshold, RelationCodes)
{
    float x[2] = {3.0f, -4.0f}, y[2] = {7.0f, 7.0f};
    EXPECT_EQ(vpk_cvt_threshold_f32_sse2(x, y, 2, 0.0f, 2), VP_ERR_RELATION);
    // The relation code 2 stays invalid in this call and the next, so the result shows that the
    // pointer and count errors take precedence over it.
    EXPECT_EQ(vpk_cvt_threshold_f32_sse2(x, nullptr, 2, 0.0f, 2), VP_ERR_NULL_PTR);
    EXPECT_EQ(vpk_cvt_threshold_f32_sse2(x, y, 0, 0.0f, 2), VP_ERR_SIZE);
    EXPECT_EQ(vpk_cvt_threshold_inplace_f32_sse2(x, 2, 0.0f, 1), VP_ERR_RELATION);
    EXPECT_EQ(y[0], 7.0f);
    EXPECT_EQ(x[0], 3.0f);
    // Relation 0 clamps below: -4 is raised to the level 0. Relation 4, used next, clamps above: 3
    // drops to 0 and -4 stays.
    EXPECT_EQ(vpk_cvt_threshold_f32_sse2(x, y, 2, 0.0f, 0), VP_OK);
    EXPECT_EQ(y[1], 0.0f);
    EXPECT_EQ(vpk_cvt_threshold_inplace_f32_sse41(x, 2, 0.0f, 4), VP_OK);
    EXPECT_EQ(x[0], 0.0f);
    EXPECT_EQ(x[1], -4.0f);
    if (vptest::canRun(5))
    {
        // Class 5 checks the same way; below with the level first keeps a NaN.
        float z[2] = {runtime(kNan), -1.0f};
        // The rejected call must leave z as it was, because the following call uses the same array
        // as its input.
        EXPECT_EQ(vpk_cvt_threshold_inplace_f32_avx(z, 2, 0.0f, 3), VP_ERR_RELATION);
        EXPECT_EQ(vpk_cvt_threshold_inplace_f32_avx(z, 2, 0.0f, 0), VP_OK);
        EXPECT_TRUE(std::isnan(z[0]));
        EXPECT_EQ(z[1], 0.0f);
    }
}

// The class-5 bound is the largest float exactly. The other one is about 3.9e28 smaller, far less
// than half the float spacing there (about 1e31), so under round-to-nearest it still converts to
// the largest float.
double narrowBound(int cls)
{
    return cls == 5 ? 3.4028234663852886e+38 : 3.402823466e+38;
}

// Clamping happens in double before the cast, so infinities and huge values end at the largest
// float instead of overflowing.
float narrowRule(double x, int cls)
{
    const double b = narrowBound(cls);
    // Operand order decides the fate of a NaN. Here b < NaN and -b > NaN are both false, so x
    // passes through. In the other branch NaN < b is false, m becomes b, and the result is the
    // largest positive float.
    if (cls == 5)
    {
        const double m = b < x ? b : x;
        return static_cast<float>(-b > m ? -b : m);
    }
    const double m = x < b ? x : b;
    return static_cast<float>(m > -b ? m : -b);
}

TEST_P(MathConvert, ElementRuleAtEveryLayout)
{
    std::vector<float> fin = mathtest::values(48, -1e3f, 1e3f, 61, true);
    std::vector<double> din(48);
    // Every fifth element is scaled by 1e300, which pushes ordinary values past the bound. The
    // rest are multiplied by 1 + 2^-24 so that they need rounding. The tiny 1e-320 is a denormal
    // double and matters only where the product is zero or itself tiny.
    for (size_t i = 0; i < din.size(); ++i)
        din[i] = static_cast<double>(fin[i]) * (i % 5 == 0 ? 1e300 : 1.0000000596046448) +
                 (i % 11 == 0 ? 1e-320 : 0.0);
    din[1] = NAN;
    for (uint32_t mode : kModes)
    {
        // The guard is in place before the expected values are computed, so the scalar casts and
        // the library calls run under the same floating-point mode.
        vptest::MxcsrGuard g(mode);
        for (int32_t n = 1; n <= 41; ++n)
            for (size_t off = 0; off < 32; off += 4)
            {
                GuardedBuffer<float> f(n, off), fo(n, (off + 4) % 32);
                GuardedBuffer<double> d(n, off), dout(n, (off + 8) % 32);
                std::vector<double> wide(n);
                std::vector<float> narrow(n);
                for (int32_t i = 0; i < n; ++i)
                {
                    f[i] = fin[i];
                    wide[i] = static_cast<double>(runtime(fin[i]));
                    narrow[i] = narrowRule(runtime(din[i]), cls());
                }
                // Doubles at 4-byte addresses are supported, so they are only moved as bytes here.
                std::memcpy(d.data(), din.data(), 8 * n);
                ASSERT_EQ(vp_convert_f32_to_f64(f.data(), dout.data(), n), VP_OK);
                ASSERT_TRUE(mathtest::sameBits(dout.data(), wide.data(), 8 * n)) << n << " " << off;
                ASSERT_EQ(vp_convert_f64_to_f32(d.data(), fo.data(), n), VP_OK);
                ASSERT_TRUE(mathtest::sameBits(fo.data(), narrow.data(), 4 * n)) << n << " " << off;
            }
    }
}

TEST_P(MathConvert, NarrowingLimits)
{
    // The last value is exactly 1 + 2^-24, halfway between 1 and the next float; ties go to even,
    // hence the expected 1.0.
    const double in[7] = {1e39, -1e39, INFINITY, -INFINITY, runtime(NAN), -0.0, 1.0000000596046448};
    float out[7];
    ASSERT_EQ(vp_convert_f64_to_f32(in, out, 7), VP_OK);
    const float fmax = std::numeric_limits<float>::max();
    EXPECT_EQ(out[0], fmax);
    EXPECT_EQ(out[1], -fmax);
    EXPECT_EQ(out[2], fmax);
    EXPECT_EQ(out[3], -fmax);
    if (cls() == 5)
        EXPECT_TRUE(std::isnan(out[4]));
    else
        EXPECT_EQ(out[4], fmax);
    // Checked as bits because a comparison with 0.0f would accept either sign.
    EXPECT_EQ(bitsOf(out[5]), 0x80000000u);
    EXPECT_EQ(out[6], 1.0f);
}

TEST_P(MathConvert, LongArraysAcrossTheStreamingThreshold)
{
    for (int32_t n : {174770, 174771, 349530})
    {
        std::vector<float> f = mathtest::values(n, -1.0f, 1.0f, 62, false);
        double* d = static_cast<double*>(vp_malloc(8 * n));
        ASSERT_EQ(vp_convert_f32_to_f64(f.data(), d, n), VP_OK);
        // Every float is exactly representable as a double, so plain equality is enough here, with
        // no tolerance.
        for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(d[i], static_cast<double>(f[i])) << n << " " << i;
        vp_free(d);
    }
}

TEST_P(MathConvert, ArgumentChecks)
{
    float f = 1.0f;
    double d = 2.0;
    EXPECT_EQ(vp_convert_f32_to_f64(&f, nullptr, 0), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_convert_f64_to_f32(nullptr, &f, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_convert_f32_to_f64(&f, &d, 0), VP_ERR_SIZE);
    EXPECT_EQ(vp_convert_f64_to_f32(&d, &f, -3), VP_ERR_SIZE);
    EXPECT_EQ(d, 2.0);
    EXPECT_EQ(f, 1.0f);
}

TEST_P(MathBits, AbsoluteValueClearsTheSignBitOnly)
{
    std::vector<float> in = mathtest::values(48, -5.0f, 5.0f, 71, true);
    in[0] = floatOf(0xFFC12345u); // a negative NaN keeps its payload
    for (uint32_t mode : kModes)
    {
        vptest::MxcsrGuard g(mode);
        for (int32_t n = 1; n <= 41; ++n)
            for (size_t off = 0; off < 32; off += 4)
            {
                GuardedBuffer<float> src(n, (off + 4) % 16), dst(n, off);
                std::vector<uint32_t> want(n);
                for (int32_t i = 0; i < n; ++i)
                {
                    src[i] = in[i];
                    // Expected results are kept as integers so that no float operation can touch a
                    // NaN or denormal. For element 0, 0xFFC12345 becomes 0x7FC12345.
                    want[i] = bitsOf(in[i]) & 0x7fffffffu;
                }
                ASSERT_EQ(vp_abs_f32(src.data(), dst.data(), n), VP_OK);
                ASSERT_TRUE(mathtest::sameBits(dst.data(), want.data(), 4 * n)) << n << " " << off;
                // Runs last because it replaces the source with its absolute values.
                ASSERT_EQ(vp_abs_f32(src.data(), src.data(), n), VP_OK);
                ASSERT_TRUE(mathtest::sameBits(src.data(), want.data(), 4 * n)) << n << " " << off;
            }
    }
    float x = 1.0f;
    EXPECT_EQ(vp_abs_f32(nullptr, &x, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_abs_f32(&x, &x, 0), VP_ERR_SIZE);
}

TEST_P(MathBits, ComplexFromPartsCopiesBits)
{
    std::vector<float> re = mathtest::values(48, -5.0f, 5.0f, 72, true);
    std::vector<float> im = mathtest::values(48, -5.0f, 5.0f, 73, true);
    re[0] = floatOf(0x7F800001u); // a signalling NaN stays signalling
    re[1] = floatOf(0x00000001u); // denormals are copied whatever the mode
    // 0x1F80 is the default MXCSR value; 0x8000 adds flush-to-zero and 0x0040 denormals-are-zero.
    // Arithmetic on re[1] would turn it into zero under this mode, so only a pure bit copy passes.
    vptest::MxcsrGuard g(0x1F80u | 0x8040u);
    for (int32_t n = 1; n <= 41; ++n)
        for (size_t doff : {0, 4, 8, 12})
            for (size_t soff : {0, 4})
            {
                // The two part arrays sit at opposite offsets, one at 0 and the other at 4, so
                // they are never aligned alike.
                GuardedBuffer<float> r(n, soff), i(n, (soff + 4) % 8);
                GuardedBuffer<VpComplexF32> d(n, doff);
                std::vector<uint32_t> both(2 * n), realOnly(2 * n), imagOnly(2 * n);
                for (int32_t k = 0; k < n; ++k)
                {
                    r[k] = re[k];
                    i[k] = im[k];
                    both[2 * k] = realOnly[2 * k] = bitsOf(re[k]);
                    both[2 * k + 1] = imagOnly[2 * k + 1] = bitsOf(im[k]);
                    // A part passed as null is expected to be filled with +0.0, which is all zero
                    // bits.
                    realOnly[2 * k + 1] = imagOnly[2 * k] = 0;
                }
                ASSERT_EQ(vp_real_imag_to_complex_f32(r.data(), i.data(), d.data(), n), VP_OK);
                ASSERT_TRUE(mathtest::sameBits(d.data(), both.data(), 8 * n))
                    << n << " " << doff << " " << soff;
                ASSERT_EQ(vp_real_imag_to_complex_f32(r.data(), nullptr, d.data(), n), VP_OK);
                ASSERT_TRUE(mathtest::sameBits(d.data(), realOnly.data(), 8 * n)) << n << " " << doff;
                ASSERT_EQ(vp_real_imag_to_complex_f32(nullptr, i.data(), d.data(), n), VP_OK);
                ASSERT_TRUE(mathtest::sameBits(d.data(), imagOnly.data(), 8 * n)) << n << " " << doff;
            }
    VpComplexF32 c{9.0f, 9.0f};
    float x = 1.0f;
    EXPECT_EQ(vp_real_imag_to_complex_f32(nullptr, nullptr, &c, 5), VP_ERR_NULL_PTR);
    // One null part is allowed, and two are an error only once the count is valid: with a count of
    // 0 the size error wins, while the call above with a count of 5 reports the pointers.
    EXPECT_EQ(vp_real_imag_to_complex_f32(nullptr, nullptr, &c, 0), VP_ERR_SIZE);
    EXPECT_EQ(vp_real_imag_to_complex_f32(&x, &x, nullptr, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(c.re, 9.0f);
}

// TEST_P bodies run only for suites that are instantiated, so a new fixture needs its own line
// here.
VP_INSTANTIATE_PER_CLASS(MathClamp);
VP_INSTANTIATE_PER_CLASS(MathConvert);
VP_INSTANTIATE_PER_CLASS(MathBits);
} // namespace
} // namespace KQ_UNITY_ID

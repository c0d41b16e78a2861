// Square roots (float32 public operations, float64 kernels) and complex magnitude: bit-exact against the
// scalar models, which follow the kernels' grouping, at every layout with flush-to-zero and
// denormals-are-zero off and on; accuracy against libm; flags and control bits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

// Feeds generated and hand-picked inputs to the square-root and magnitude routines and compares
// output, status and MXCSR with a scalar model or with values known in advance. The float32 roots
// and the magnitudes go through the public calls once per processor class, while the float64 roots
// are reached through a table of kernel pointers in plain TESTs. The layout tests share one path:
// set the mode, place the buffers at chosen offsets, run the model for the destination's address,
// then call the routine and compare. The model needs that address because the result bits can
// depend on how the elements fall into groups.
class MathSqrt : public vptest::PerClass
{
};
class MathMagnitude : public vptest::PerClass
{
};

// Mostly positive normal values, so that whole blocks take the refined path, with specials in a few.
std::vector<float> sqrtInputs(size_t n, uint64_t seed)
{
    // No specials are requested here because the loop below places them itself, at controlled
    // distances.
    std::vector<float> v = mathtest::values(n, 1e-3f, 1e6f, seed, false);
    const auto& sp = mathtest::specialFloats();
    mathtest::Lcg g(seed + 1);
    // The first special lands at index 0 and the next ones 23 to 39 elements later, so sixteen
    // consecutive values hold at most one and many runs of sixteen hold none. The separate seed
    // keeps these draws independent of the values they replace.
    for (size_t i = 0; i < n; i += 23 + g.next() % 17)
        v[i] = sp[g.next() % sp.size()];
    return v;
}

TEST_P(MathSqrt, MatchesModelAtEveryLayout)
{
    const std::vector<float> in = sqrtInputs(200, 81);
    for (uint32_t mode : kModes)
        for (int32_t n : {1, 2, 3, 5, 15, 16, 17, 31, 32, 33, 40, 47, 63, 64, 65, 100, 131, 200})
            for (size_t off = 0; off < 32; off += 4)
            {
                // The guard comes before the model call as well as the kernel call, so both
                // compute under the same flush and denormal settings.
                vptest::MxcsrGuard g(mode);
                // The source offset is 8 bytes ahead of the destination modulo 32, so the two
                // never share an alignment. The in-place buffer has the destination's length and
                // offset, which lets one model result serve both calls.
                GuardedBuffer<float> src(n, (off + 8) % 32), dst(n, off), inplace(n, off);
                for (int32_t i = 0; i < n; ++i)
                    src[i] = inplace[i] = in[i];
                std::vector<float> want(n);
                // The return value says whether the model counted a negative input; it decides the
                // status expected from both calls below. The class 5 argument selects the sign
                // rule that ClassFiveCountsASignedNanHandledAlone pins down.
                const bool neg =
                    mathmodel::sqrtF32(in.data(), n, mathmodel::addr(dst.data()), cls() == 5, want.data());
                const VpStatus expect = neg ? VP_WARN_SQRT_NEG : VP_OK;
                ASSERT_EQ(vp_sqrt_f32(src.data(), dst.data(), n), expect) << n << " " << off;
                ASSERT_TRUE(mathtest::sameBits(dst.data(), want.data(), 4 * n)) << n << " " << off;
                ASSERT_EQ(vp_sqrt_inplace_f32(inplace.data(), n), expect) << n << " " << off;
                ASSERT_TRUE(mathtest::sameBits(inplace.data(), want.data(), 4 * n)) << n << " " << off;
            }
}

TEST_P(MathSqrt, BlocksOfPositiveNormalsAreRefinedOthersExact)
{
    // The 32-byte alignment makes the grouping start at element 0, so the position of the -1
    // placed later is known.
    alignas(32) float x[32], y[32];
    for (int i = 0; i < 32; ++i)
        x[i] = runtime(static_cast<float>(i + 1) * 1.37f);
    ASSERT_EQ(vp_sqrt_f32(x, y, 32), VP_OK);
    // The tolerance is relative, about 2^-21 of the root, because refined results need not be
    // correctly rounded.
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR(y[i], std::sqrt(static_cast<double>(x[i])),
                    4.8e-7 * std::sqrt(static_cast<double>(x[i])));
    // A -1 in the block: NaN there, exact roots for its neighbours, and the warning.
    x[5] = runtime(-1.0f);
    ASSERT_EQ(vp_sqrt_f32(x, y, 32), VP_WARN_SQRT_NEG);
    EXPECT_EQ(bitsOf(y[5]), 0xFFC00000u);
    // Only the sixteen elements around the -1 must equal the exact root; the other sixteen are
    // still all positive and may be refined. Index 5 is skipped because a NaN never compares
    // equal.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(i == 5 || y[i] == std::sqrt(x[i])) << i;
    const float special[5] = {-0.0f, 0.0f, INFINITY, runtime(floatOf(0x7FC00000u)), 4.0f};
    float out[5];
    // Negative zero is not a negative input: it keeps its sign and raises no warning, and neither
    // does a NaN with a clear sign bit.
    ASSERT_EQ(vp_sqrt_f32(special, out, 5), VP_OK);
    EXPECT_EQ(bitsOf(out[0]), 0x80000000u);
    EXPECT_EQ(bitsOf(out[1]), 0u);
    EXPECT_EQ(out[2], INFINITY);
    EXPECT_TRUE(std::isnan(out[3]));
    EXPECT_EQ(out[4], 2.0f);
}

TEST_P(MathSqrt, ClassFiveCountsASignedNanHandledAlone)
{
    // A NaN with the sign bit set alone at the end of an odd remainder: negative in class 5 only.
    alignas(32) float x[3] = {1.0f, 4.0f, runtime(floatOf(0xFFC00000u))};
    float y[3];
    EXPECT_EQ(vp_sqrt_f32(x, y, 3), cls() == 5 ? VP_WARN_SQRT_NEG : VP_OK);
}

TEST_P(MathSqrt, NeverTrapsAndRestoresInvalidAndDivideByZero)
{
    // Invalid unmasked, DAZ and round-toward-zero set, precision flag set: a negative input neither
    // traps nor leaves an invalid flag, and the control bits come back.
    const uint32_t before = (0x1F80u & ~0x0080u) | 0x0040u | 0x6000u | 0x0020u;
    // The value works out to 0x7F60. With the invalid exception unmasked, a negative root executed
    // under the caller's own mask would stop the test with a signal.
    vptest::MxcsrGuard g(before);
    std::vector<float> x(40, 2.0f), y(40);
    // One negative lies inside the array and one is its last element, so the remainder is
    // exercised too.
    x[20] = runtime(-1.0f);
    x[39] = runtime(-3.0f);
    EXPECT_EQ(vp_sqrt_f32(x.data(), y.data(), 40), VP_WARN_SQRT_NEG);
    // The mask 0x3A drops the denormal, overflow, underflow and precision flags. What is left to
    // compare is the invalid and divide-by-zero flags, both clear beforehand, and all the control
    // bits.
    EXPECT_EQ(_mm_getcsr() & ~0x3Au, before & ~0x3Au);
}

TEST_P(MathSqrt, AccuracyAgainstLibm)
{
    std::vector<float> in;
    // Exponents run evenly from -80 to just under 80, giving values from about 1.8e-35 to 5.5e34.
    // All are positive normals, so the relative error below never divides by zero.
    for (int i = 0; i < 100000; ++i)
        in.push_back(std::exp(-80.0f + 160.0f * static_cast<float>(i) / 100000.0f));
    std::vector<float> out(in.size());
    ASSERT_EQ(vp_sqrt_f32(in.data(), out.data(), static_cast<int32_t>(in.size())), VP_OK);
    double worst = 0.0;
    for (size_t i = 0; i < in.size(); ++i)
    {
        const double ref = std::sqrt(static_cast<double>(in[i]));
        worst = std::max(worst, std::fabs(out[i] - ref) / ref);
    }
    EXPECT_LT(worst, std::ldexp(1.0, -21));
}

TEST_P(MathSqrt, ArgumentChecks)
{
    float x = 4.0f, y = 7.0f;
    // A null pointer together with count 0 must report the pointer, which fixes the order of the
    // checks.
    EXPECT_EQ(vp_sqrt_f32(nullptr, &y, 0), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_sqrt_f32(&x, nullptr, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_sqrt_f32(&x, &y, 0), VP_ERR_SIZE);
    EXPECT_EQ(vp_sqrt_inplace_f32(nullptr, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_sqrt_inplace_f32(&x, -2), VP_ERR_SIZE);
    EXPECT_EQ(y, 7.0f);
    EXPECT_EQ(x, 4.0f);
}

// ---- float64 kernels (classes 0 to 4) -------------------------------------------------------------------
using Sqrt64 = int32_t (*)(const double*, double*, int32_t);
using Sqrt64Inplace = VpStatus (*)(double*, int32_t);
// The two entries report a negative input differently: kernel returns a nonzero int32_t, inplace
// returns a VpStatus and also checks its arguments. The class number only labels failure messages.
struct Sqrt64Copy
{
    int cls;
    Sqrt64 kernel;
    Sqrt64Inplace inplace;
};
const Sqrt64Copy kSqrt64[] = {{0, vpk_math_sqrt_f64_copies[0], vpk_math_sqrt_inplace_f64_copies[0]},
                              {2, vpk_math_sqrt_f64_copies[2], vpk_math_sqrt_inplace_f64_copies[2]},
                              {4, vpk_math_sqrt_f64_copies[4], vpk_math_sqrt_inplace_f64_copies[4]}};

std::vector<double> sqrt64Inputs()
{
    std::vector<double> v;
    mathtest::Lcg g(91);
    // The mantissa lies in [1, 2) and the exponent in -1000 to 999, so each of these values is a
    // positive normal double.
    for (int i = 0; i < 64; ++i)
        v.push_back(std::ldexp(1.0 + g.next() / 4294967296.0, static_cast<int>(g.next() % 2000) - 1000));
    const double sp[] = {0.0,
                         -0.0,
                         -4.0,
                         INFINITY,
                         -INFINITY,
                         NAN,
                         4.9e-324,
                         2.2250738585072014e-308,
                         std::numeric_limits<double>::max()};
    // Indices 5, 11, 17 and so on up to 53 are replaced, leaving five ordinary values between
    // neighbours. The first negative, -4, is at index 17, so a prefix of 17 elements has none and
    // one of 18 does.
    for (size_t i = 0; i < 9; ++i)
        v[5 + 6 * i] = sp[i];
    return v;
}

TEST(MathSqrtF64, MatchesModelAtEveryLayout)
{
    const std::vector<double> in = sqrt64Inputs();
    for (const Sqrt64Copy& c : kSqrt64)
        for (uint32_t mode : kModes)
            for (int32_t n = 1; n <= 40; ++n)
                for (size_t off = 0; off < 16; off += 8)
                {
                    vptest::MxcsrGuard g(mode);
                    // With two offsets 8 bytes apart, source and destination always differ in
                    // their position within 16 bytes.
                    GuardedBuffer<double> src(n, (off + 8) % 16), dst(n, off), inplace(n, off);
                    for (int32_t i = 0; i < n; ++i)
                        src[i] = inplace[i] = in[i];
                    std::vector<double> want(n);
                    const bool neg =
                        mathmodel::sqrtF64(in.data(), n, mathmodel::addr(dst.data()), want.data());
                    ASSERT_EQ(c.kernel(src.data(), dst.data(), n) != 0, neg)
                        << c.cls << " " << n << " " << off;
                    ASSERT_TRUE(mathtest::sameBits(dst.data(), want.data(), 8 * n))
                        << c.cls << " " << n << " " << off;
                    ASSERT_EQ(c.inplace(inplace.data(), n), neg ? VP_WARN_SQRT_NEG : VP_OK);
                    ASSERT_TRUE(mathtest::sameBits(inplace.data(), want.data(), 8 * n)) << c.cls << " " << n;
                }
}

TEST(MathSqrtF64, ValuesFlagsAndControlRegister)
{
    for (const Sqrt64Copy& c : kSqrt64)
    {
        alignas(16) double x[4] = {4.0, 2.0, 0.25, 1e300};
        double y[4];
        EXPECT_EQ(c.kernel(x, y, 4), 0);
        EXPECT_EQ(y[0], 2.0);
        EXPECT_EQ(y[2], 0.5);
        // The allowance is two units in the last place, as a unit is 2^-52 for values between 1
        // and 2.
        EXPECT_LE(std::fabs(y[1] - 1.4142135623730951), 2 * 2.220446049250313e-16);
        EXPECT_LE(std::fabs(y[3] / 1e150 - 1.0), 4.5e-16);

        // Count 1 is the correctly rounded root at either alignment; -4 flags, -0 and NaN do not.
        alignas(16) double one[2] = {2.0, 2.0};
        // The second pointer is 8 bytes past a 16-byte boundary.
        for (double* p : {one, one + 1})
        {
            *p = 2.0;
            EXPECT_EQ(c.inplace(p, 1), VP_OK);
            EXPECT_EQ(*p, std::sqrt(2.0));
            *p = -4.0;
            EXPECT_EQ(c.inplace(p, 1), VP_WARN_SQRT_NEG);
            *p = -0.0;
            EXPECT_EQ(c.inplace(p, 1), VP_OK);
            // The sign bit is tested directly because -0.0 == 0.0 holds and would hide a lost
            // sign.
            EXPECT_TRUE(std::signbit(*p));
            *p = runtime(NAN);
            EXPECT_EQ(c.inplace(p, 1), VP_OK);
        }
        const double dmin = 2.2250738585072014e-308;
        alignas(16) double edge[4] = {dmin, std::numeric_limits<double>::max(), dmin * 1.5, 9.0};
        // Source and destination are the same array here. The smallest normal, 2^-1022, has the
        // exact root 2^-511, so that element is compared for equality.
        c.kernel(edge, edge, 4);
        EXPECT_EQ(edge[0], 1.4916681462400413e-154);
        EXPECT_NEAR(edge[1] / 1.3407807929942596e154, 1.0, 1e-15);

        // A negative element with DAZ on and the invalid flag clear: the flag comes back clear and DAZ
        // stays on (only the invalid flag is put back; a kernel never changes the caller's mode).
        {
            vptest::MxcsrGuard g(0x1F80u | 0x0040u);
            alignas(16) double neg[4] = {1.0, -1.0, 4.0, 9.0};
            EXPECT_NE(c.kernel(neg, neg, 4), 0);
            EXPECT_TRUE(std::isnan(neg[1]));
            // The mask 0xFFC1 keeps the control bits and the invalid flag and ignores the other
            // five flags, which the kernel may leave set.
            EXPECT_EQ(_mm_getcsr() & 0xFFC1u, 0x1F80u | 0x0040u);
        }
        {
            // An invalid flag set by the caller stays set.
            vptest::MxcsrGuard g(0x1F80u | 0x0001u);
            double neg = -1.0;
            c.kernel(&neg, &neg, 1);
            EXPECT_EQ(_mm_getcsr() & 1u, 1u);
        }
        double z = 1.0;
        EXPECT_EQ(c.inplace(nullptr, 1), VP_ERR_NULL_PTR);
        EXPECT_EQ(c.inplace(&z, 0), VP_ERR_SIZE);
    }
}

// ---- magnitude ------------------------------------------------------------------------------------------
std::vector<float> magnitudeInputs(size_t pairs, uint64_t seed)
{
    std::vector<float> v = mathtest::values(2 * pairs, -1e3f, 1e3f, seed, false);
    // The finite extremes are chosen for their squares: 1.8446744e19 is 2^64 in float32 and its
    // square overflows, 1e19 squares to a finite 1e38, 1e-20 squares to a denormal 1e-40, and
    // 3e-39 is itself denormal and squares to zero.
    const float sp[] = {0.0f, -0.0f, INFINITY, floatOf(0x7FC00000u), 1.8446744e19f, 1e-20f, 3e-39f, 1e19f};
    mathtest::Lcg g(seed + 5);
    // Steps of 19 to 41 floats replace a single component at a time, the real or the imaginary
    // part depending on the index.
    for (size_t i = 0; i < 2 * pairs; i += 19 + g.next() % 23)
        v[i] = sp[g.next() % 8];
    return v;
}

TEST_P(MathMagnitude, MatchesModelAtEveryLayout)
{
    const std::vector<float> in = magnitudeInputs(64, 101);
    for (uint32_t mode : kModes)
        for (int32_t n = 1; n <= 48; ++n)
            for (size_t doff : {0, 4, 8, 12, 1, 6, 11})
                for (size_t soff : {0, 8, 3})
                {
                    vptest::MxcsrGuard g(mode);
                    // Offsets such as 3, 1, 6 and 11 leave the floats off their natural alignment,
                    // hence the memcpy into the source and a comparison that copies each element
                    // out.
                    GuardedBuffer<VpComplexF32> src(n, soff);
                    GuardedBuffer<float> dst(n, doff);
                    std::memcpy(src.data(), in.data(), 8 * n);
                    std::vector<float> want(n);
                    mathmodel::magnitude(in.data(), n, mathmodel::addr(dst.data()), want.data());
                    ASSERT_EQ(vp_magnitude_c32(src.data(), dst.data(), n), VP_OK);
                    ASSERT_TRUE(mathtest::sameBitsOrNan(dst.data(), want.data(), n))
                        << n << " " << doff << " " << soff;
                }
}

TEST_P(MathMagnitude, GroupsAndSpecialValues)
{
    alignas(16)
        VpComplexF32 c[8] = {{3, 4}, {0, 0}, {1, 1}, {2, 5}, {7, 1}, {1e3f, 2}, {0.5f, 0.25f}, {9, 9}};
    alignas(16) float y[8];
    ASSERT_EQ(vp_magnitude_c32(c, y, 8), VP_OK);
    EXPECT_EQ(y[0], 5.0f);
    EXPECT_EQ(bitsOf(y[1]), 0u);
    // These sums of squares are exact in float32, for example 1e6 + 4 and 0.25 + 0.0625, so the
    // expected value is rounded only once, in the root.
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(y[i], std::sqrt(c[i].re * c[i].re + c[i].im * c[i].im)) << i; // the whole group exact

    // The squares are summed without scaling. An infinity paired with a NaN therefore gives NaN,
    // where std::hypot would give infinity, and 2^64 with 0 gives infinity although the true
    // magnitude is representable.
    alignas(16) VpComplexF32 s[3] = {{INFINITY, 1}, {-INFINITY, runtime(NAN)}, {1.8446744e19f, 0}};
    float z[3];
    vp_magnitude_c32(s, z, 3);
    EXPECT_EQ(z[0], INFINITY);
    EXPECT_TRUE(std::isnan(z[1]));
    EXPECT_EQ(z[2], INFINITY);

    // A tiny element: the root of the denormal sum, or +0 with flush-to-zero and denormals-are-zero.
    const VpComplexF32 tiny{runtime(1e-20f), 0.0f};
    float t;
    vp_magnitude_c32(&tiny, &t, 1);
    EXPECT_NEAR(t, 1e-20f, 1e-25f); // the denormal sum keeps about 17 bits
    // Declared only now, so the call above ran in the default mode; from here the sum 1e-40 is
    // flushed to zero.
    vptest::MxcsrGuard g(0x1F80u | 0x8040u);
    vp_magnitude_c32(&tiny, &t, 1);
    EXPECT_EQ(bitsOf(t), 0u);
}

TEST_P(MathMagnitude, InPlaceLeavesMagnitudesInTheFirstHalf)
{
    std::vector<float> in = magnitudeInputs(37, 102);
    std::vector<float> want(37);
    // The model reads the untouched input and takes only the address from this copy. Overwriting
    // works because magnitude i goes to float i, while its pair starts at float 2i, so no store
    // needs to reach a pair still to be read.
    std::vector<float> buf(in);
    mathmodel::magnitude(in.data(), 37, mathmodel::addr(buf.data()), want.data());
    ASSERT_EQ(vp_magnitude_c32(reinterpret_cast<VpComplexF32*>(buf.data()), buf.data(), 37), VP_OK);
    EXPECT_TRUE(mathtest::sameBitsOrNan(buf.data(), want.data(), 37));
}

TEST_P(MathMagnitude, AccuracyAgainstLibm)
{
    const std::vector<float> in = mathtest::values(200000, -1e5f, 1e5f, 103, false);
    std::vector<float> out(100000);
    ASSERT_EQ(vp_magnitude_c32(reinterpret_cast<const VpComplexF32*>(in.data()), out.data(), 100000), VP_OK);
    double worst = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        // The reference is computed in double, where squares of values up to 1e5 cannot overflow
        // and rounding is negligible against the bound.
        const double ref = std::hypot(static_cast<double>(in[2 * i]), static_cast<double>(in[2 * i + 1]));
        worst = std::max(worst, std::fabs(out[i] - ref) / ref);
    }
    // The refinement's bound plus the float32 rounding of the sum of squares.
    EXPECT_LT(worst, std::ldexp(1.0, -21) + std::ldexp(1.0, -23));
}

TEST_P(MathMagnitude, ArgumentChecksAndNoModeChange)
{
    VpComplexF32 c{3, 4};
    float y = 7.0f;
    EXPECT_EQ(vp_magnitude_c32(nullptr, &y, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_magnitude_c32(&c, nullptr, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_magnitude_c32(&c, &y, 0), VP_ERR_SIZE);
    EXPECT_EQ(y, 7.0f);
    vptest::MxcsrGuard g(0x1F80u | 0x8040u | 0x4000u);
    vp_magnitude_c32(&c, &y, 1);
    // The mask 0xFFC0 ignores the six status flags, so only the rounding, flush, denormal and
    // exception-mask bits must survive.
    EXPECT_EQ(_mm_getcsr() & 0xFFC0u, 0x1F80u | 0x8040u | 0x4000u);
}

// The TEST_P bodies run only through these instantiations; a new fixture needs its own line here.
VP_INSTANTIATE_PER_CLASS(MathSqrt);
VP_INSTANTIATE_PER_CLASS(MathMagnitude);
} // namespace
} // namespace KQ_UNITY_ID

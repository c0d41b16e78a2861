// Phase of complex values: bit-exact against the scalar model (groups of four, exact division for groups
// with a huge or NaN real part, a per-element path for special lanes), the special-value table, finite
// elements whose ratio leaves the float32 range, accuracy against atan2 and the flag clearing.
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

class MathPhase : public vptest::PerClass
{
};

std::vector<float> modelPhase(const std::vector<float>& c, int32_t n)
{
    std::vector<float> out(n);
    for (int32_t i = 0; i < n; i += 4)
    {
        float re[4], im[4];
        const int count = n - i < 4 ? n - i : 4;
        for (int j = 0; j < count; ++j)
        {
            re[j] = c[2 * (i + j)];
            im[j] = c[2 * (i + j) + 1];
        }
        mathmodel::phaseGroup(re, im, count, out.data() + i);
    }
    return out;
}

TEST_P(MathPhase, MatchesModelAtEveryLayout)
{
    std::vector<float> in = mathtest::values(96, -50.0f, 50.0f, 111, true);
    in[9] = 2e36f; // a group with exact division
    in[40] = 1e-30f;
    in[41] = 1e20f;                // a ratio beyond the float32 range
    in[60] = floatOf(0x00000005u); // a denormal real part
    for (uint32_t mode : kModes)
        for (int32_t n = 1; n <= 48; ++n)
            for (size_t soff : {0, 4, 8, 12})
            {
                vptest::MxcsrGuard g(mode);
                GuardedBuffer<VpComplexF32> src(n, soff);
                GuardedBuffer<float> dst(n, soff % 8);
                std::memcpy(src.data(), in.data(), 8 * n);
                ASSERT_EQ(vp_phase_c32(src.data(), dst.data(), n), VP_OK);
                const std::vector<float> want = modelPhase(in, n);
                ASSERT_TRUE(mathtest::sameBits(dst.data(), want.data(), 4 * n))
                    << n << " " << soff << " " << mode;
            }
}

// A huge real part makes its own group of four divide exactly; the group beside it, also when both share
// one run of eight lanes, keeps the reciprocal (the two differ in the last bit for many ratios).
TEST_P(MathPhase, ExactDivisionIsChosenPerGroupOfFour)
{
    const int32_t n = 512;
    std::vector<float> in = mathtest::values(2 * n, -50.0f, 50.0f, 7, false);
    for (int32_t group = 0; group < n / 4; group += 3)
        in[2 * (4 * group + group % 4)] = group % 2 != 0 ? 3e36f : -5e37f;
    std::vector<float> out(n);
    ASSERT_EQ(vp_phase_c32(reinterpret_cast<const VpComplexF32*>(in.data()), out.data(), n), VP_OK);
    const std::vector<float> want = modelPhase(in, n);
    EXPECT_TRUE(mathtest::sameBits(out.data(), want.data(), 4 * n));
}

TEST_P(MathPhase, SpecialValueTable)
{
    const float pi = floatOf(0x40490fdbu), halfPi = floatOf(0x3fc90fdbu);
    struct Row
    {
        float re, im, phase;
    };
    const Row rows[] = {
        {1, 0, 0.0f},
        {-1, 0, pi},
        {-1, -0.0f, -pi},
        {0, 1, halfPi},
        {0, -2, -halfPi},
        {0, 0, 0.0f},
        {-0.0f, -0.0f, 0.0f},
        {INFINITY, -3, 0.0f},
        {-INFINITY, 2, pi},
        {-INFINITY, INFINITY, floatOf(0x4016cbe4u)},
        {INFINITY, -INFINITY, -floatOf(0x3f490fdbu)},
        {5, -INFINITY, -halfPi},
    };
    for (const Row& r : rows)
    {
        const VpComplexF32 c{runtime(r.re), runtime(r.im)};
        float y = 9.0f;
        ASSERT_EQ(vp_phase_c32(&c, &y, 1), VP_OK);
        EXPECT_EQ(bitsOf(y), bitsOf(r.phase)) << r.re << " " << r.im;
    }
    const VpComplexF32 nans[2] = {{runtime(floatOf(0xFFC01234u)), 1}, {1, runtime(floatOf(0xFFC05678u))}};
    float y[2];
    vp_phase_c32(nans, y, 2);
    EXPECT_EQ(bitsOf(y[0]), 0x7FC01234u);
    EXPECT_EQ(bitsOf(y[1]), 0x7FC05678u);

    // Special and ordinary lanes in one group come out as if each stood alone.
    const VpComplexF32 mixed[4] = {{0, 1}, {INFINITY, 1}, {1, 1}, {runtime(NAN), 1}};
    float m[4];
    vp_phase_c32(mixed, m, 4);
    EXPECT_EQ(m[0], halfPi);
    EXPECT_EQ(bitsOf(m[1]), 0u);
    EXPECT_NEAR(m[2], 0.7853982f, 1e-7f);
    EXPECT_TRUE(std::isnan(m[3]));
}

// A finite element whose ratio |im| / |re| leaves the float32 range has the angle +-pi/2, not NaN; a
// denormal real part gets the angle of its value whether or not denormals are treated as zero.
TEST_P(MathPhase, RatiosBeyondTheFloatRangeGiveTheirAngle)
{
    const float halfPi = floatOf(0x3fc90fdbu);
    // On the real axis a denormal real part gives 0 or +-pi by its sign, never the +-pi/2 of a zero one.
    const VpComplexF32 c[8] = {{1e-30f, 1e20f},
                               {-1e-30f, -1e20f},
                               {runtime(floatOf(0x00000005u)), 1.0f},
                               {runtime(floatOf(0x80000005u)), 0.0f},
                               {runtime(floatOf(0x00400000u)), runtime(floatOf(0x00400000u))},
                               {2.0f, 1.0f},
                               {runtime(floatOf(0x00000005u)), 0.0f},
                               {runtime(floatOf(0x807FFFFFu)), -0.0f}};
    for (uint32_t mode : kModes)
    {
        vptest::MxcsrGuard g(mode);
        float y[8];
        ASSERT_EQ(vp_phase_c32(c, y, 8), VP_OK);
        EXPECT_EQ(bitsOf(y[6]), 0u);
        EXPECT_EQ(y[7], -floatOf(0x40490fdbu)); // atan2(-0, negative) = -pi
        EXPECT_EQ(y[0], halfPi);
        EXPECT_EQ(y[1], -halfPi);
        EXPECT_EQ(y[2], halfPi);
        EXPECT_EQ(y[3], floatOf(0x40490fdbu)); // atan2(+0, negative) = pi
        EXPECT_NEAR(y[4], 0.7853982f, 1e-7f);
        EXPECT_NEAR(y[5], std::atan2(1.0, 2.0), 2e-7);
        // Alone, in the head of a longer array, each element gets the same value.
        float single;
        for (int i = 0; i < 5; ++i)
        {
            vp_phase_c32(&c[i], &single, 1);
            EXPECT_EQ(bitsOf(single), bitsOf(y[i])) << i;
        }
    }
}

TEST_P(MathPhase, AccuracyAgainstAtan2)
{
    const std::vector<float> in = mathtest::values(400000, -1e4f, 1e4f, 112, false);
    std::vector<float> out(200000);
    ASSERT_EQ(vp_phase_c32(reinterpret_cast<const VpComplexF32*>(in.data()), out.data(), 200000), VP_OK);
    double worst = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double ref = std::atan2(static_cast<double>(in[2 * i + 1]), static_cast<double>(in[2 * i]));
        worst = std::max(worst, std::fabs(out[i] - ref));
    }
    EXPECT_LT(worst, 4.8e-7); // two units in the last place at pi
}

TEST_P(MathPhase, ClearsInvalidAndUnderflowOnly)
{
    vptest::MxcsrGuard g(0x1F80u | 0x8040u | 0x0001u | 0x0010u | 0x0008u | 0x0004u);
    const VpComplexF32 c[3] = {{runtime(NAN), 1}, {0, 0}, {1, 2}};
    float y[3];
    vp_phase_c32(c, y, 3);
    EXPECT_EQ(_mm_getcsr() & ~0x20u, 0x1F80u | 0x8040u | 0x0008u | 0x0004u);
}

TEST_P(MathPhase, ArgumentChecks)
{
    VpComplexF32 c{1, 1};
    float y = 7.0f;
    EXPECT_EQ(vp_phase_c32(nullptr, &y, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_phase_c32(&c, nullptr, 0), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_phase_c32(&c, &y, 0), VP_ERR_SIZE);
    EXPECT_EQ(y, 7.0f);
}

// The kernel of separate real and imaginary arrays, the copy of the class: the same groups of four as
// the interleaved kernel, so the same model bit for bit at every length and part offset (the two arrays
// placed apart, ending at an inaccessible page), and the same flag clearing.
TEST_P(MathPhase, SplitKernelMatchesModel)
{
    auto* split = vpk_cvt_phase_split_f32_copies[cls()];
    std::vector<float> in = mathtest::values(96, -50.0f, 50.0f, 105, true);
    in[9] = 2e36f;
    in[40] = 1e-30f;
    in[41] = 1e20f;
    in[60] = floatOf(0x00000005u);
    for (uint32_t mode : kModes)
        for (int32_t n = 1; n <= 48; ++n)
            for (size_t off : {0, 4, 8, 12})
            {
                vptest::MxcsrGuard g(mode | 0x0001u | 0x0010u);
                GuardedBuffer<float> re(n, off), im(n, (off + 4) % 16), dst(n, off % 8);
                for (int32_t i = 0; i < n; ++i)
                {
                    re[i] = in[2 * i];
                    im[i] = in[2 * i + 1];
                }
                split(re.data(), im.data(), dst.data(), n);
                ASSERT_EQ(_mm_getcsr() & 0x11u, 0u) << n << " " << off << " " << mode;
                const std::vector<float> want = modelPhase(in, n);
                ASSERT_TRUE(mathtest::sameBits(dst.data(), want.data(), 4 * n))
                    << n << " " << off << " " << mode;
            }
}

VP_INSTANTIATE_PER_CLASS(MathPhase);
} // namespace
} // namespace KQ_UNITY_ID

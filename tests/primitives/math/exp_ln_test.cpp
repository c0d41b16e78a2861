// Exponential and natural logarithm: bit-exact against the scalar models at every layout, the special
// values, accuracy against libm in double, the chunked warnings and the control-register effects.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

class MathExp : public vptest::PerClass
{
};
class MathLn : public vptest::PerClass
{
};

TEST_P(MathExp, MatchesModelAtEveryLayout)
{
    const std::vector<float> in = mathtest::values(64, -100.0f, 100.0f, 11, true);
    for (uint32_t mode : kModes)
    {
        vptest::MxcsrGuard g(mode);
        for (int32_t n = 1; n <= 40; ++n)
            for (size_t off = 0; off < 32; off += 4)
            {
                GuardedBuffer<float> src(n, off == 0 ? 4 : 0), dst(n, off);
                std::vector<float> want(n);
                for (int32_t i = 0; i < n; ++i)
                {
                    src[i] = in[i];
                    want[i] = mathmodel::exp(in[i]);
                }
                ASSERT_EQ(vp_exp_f32(src.data(), dst.data(), n), VP_OK);
                ASSERT_TRUE(mathtest::sameBits(dst.data(), want.data(), 4 * n))
                    << "n=" << n << " off=" << off;
                // In place gives the same bits.
                ASSERT_EQ(vp_exp_f32(src.data(), src.data(), n), VP_OK);
                ASSERT_TRUE(mathtest::sameBits(src.data(), want.data(), 4 * n)) << "in place n=" << n;
            }
    }
}

TEST_P(MathExp, SpecialValues)
{
    struct Row
    {
        uint32_t in, out;
    };
    const Row rows[] = {
        {0xC2AEAC4Au, 0x00000000u},                             // the lower limit itself gives +0
        {0xC2C80000u, 0x00000000u},                             // -100
        {0xFF800000u, 0x00000000u},                             // -inf
        {0x42B00000u, 0x7F800000u},                             // 88 lies above the upper limit
        {0x42AE3334u, 0x7F800000u},                             // the next float above 87.1
        {0x7F800000u, 0x7F800000u}, {0x7FC12345u, 0x7FC00000u}, // positive quiet NaN: the default NaN
        {0x7F800001u, 0x7F800000u},                             // positive signalling NaN: +inf
        {0xFFC00000u, 0xFFC00000u},                             // negative NaN passes through
    };
    for (const Row& r : rows)
    {
        const float x = runtime(floatOf(r.in));
        float y = 0.0f;
        ASSERT_EQ(vp_exp_f32(&x, &y, 1), VP_OK);
        EXPECT_EQ(bitsOf(y), r.out) << std::hex << r.in;
    }
    // e^0 is 1 within the refined reciprocal's accuracy.
    float one;
    const float zero = runtime(0.0f);
    vp_exp_f32(&zero, &one, 1);
    EXPECT_NEAR(one, 1.0f, 1.2e-7f);
    // Just above the lower limit the result is normal; at the upper limit it is finite.
    float x = runtime(floatOf(0xC2AEAC49u)), y;
    vp_exp_f32(&x, &y, 1);
    EXPECT_NEAR(y, 1.17555e-38f, 1e-42f);
    x = runtime(floatOf(0x42AE3333u));
    vp_exp_f32(&x, &y, 1);
    EXPECT_NEAR(y / 6.715e37f, 1.0f, 1e-3f);
}

TEST_P(MathExp, AccuracyAgainstLibm)
{
    // Across the whole finite range, with a dense stretch around 0 where the reduction is trivial.
    std::vector<float> in;
    for (int i = 0; i <= 200000; ++i)
        in.push_back(-87.33f + (87.09f + 87.33f) * static_cast<float>(i) / 200000.0f);
    for (int i = -2000; i <= 2000; ++i)
        in.push_back(static_cast<float>(i) * 1e-3f);
    std::vector<float> out(in.size());
    ASSERT_EQ(vp_exp_f32(in.data(), out.data(), static_cast<int32_t>(in.size())), VP_OK);
    double worst = 0.0;
    for (size_t i = 0; i < in.size(); ++i)
    {
        const double ref = std::exp(static_cast<double>(in[i]));
        if (ref < 1.2e-38)
            continue; // below the normal range the result is flushed or denormal
        worst = std::max(worst, std::fabs(out[i] - ref) / mathtest::ulpOf(ref));
    }
    EXPECT_LE(worst, 5.0) << "worst error in units of the last place";
}

TEST_P(MathExp, ClearsFiveFlagsKeepsPrecisionAndModes)
{
    // Overflow and invalid set before the call, precision too; the rounding and DAZ bits set by the caller.
    const uint32_t before = 0x1F80u | 0x0040u | 0x0001u | 0x0008u | 0x0020u;
    vptest::MxcsrGuard g(before);
    const float x = runtime(1.0f);
    float y;
    vp_exp_f32(&x, &y, 1);
    EXPECT_EQ(_mm_getcsr(), (before & 0xFFE0u) | 0x20u);
    // Out-of-range lanes raise overflow and invalid inside; none survives.
    _mm_setcsr(0x1F80u);
    const float big[4] = {runtime(100.0f), runtime(-100.0f), runtime(floatOf(0x7F800001u)), runtime(2.0f)};
    float out[4];
    vp_exp_f32(big, out, 4);
    EXPECT_EQ(_mm_getcsr() & 0x1Fu, 0u);
}

// ---- ln -------------------------------------------------------------------------------------------------

// What vp_ln_f32 computes for a source and destination at the given addresses.
std::vector<float> lnModel(const std::vector<float>& x, const float* src, const float* dst, int cls)
{
    const uintptr_t align = cls == 5 ? 32 : 16;
    std::vector<float> out(x.size());
    for (size_t i = 0; i < x.size(); i += 256)
    {
        const int64_t len = std::min<int64_t>(256, static_cast<int64_t>(x.size() - i));
        mathmodel::lnChunk(x.data() + i, len, mathmodel::addr(src + i), mathmodel::addr(dst + i), src == dst,
                           align, out.data() + i);
    }
    return out;
}

TEST_P(MathLn, MatchesModelAtEveryLayout)
{
    const std::vector<float> in = mathtest::values(600, 1e-3f, 1e4f, 21, true);
    for (uint32_t mode : kModes)
    {
        vptest::MxcsrGuard g(mode);
        for (int32_t n : {1, 3, 4, 7, 8, 31, 32, 33, 39, 40, 47, 63, 64, 100, 255, 256, 257, 300, 600})
            for (size_t soff = 0; soff < 32; soff += 4)
                for (size_t doff : {soff, (soff + 4) % 32, (soff + 16) % 32})
                {
                    GuardedBuffer<float> src(n, soff), dst(n, doff);
                    std::vector<float> x(in.begin(), in.begin() + n);
                    std::copy(x.begin(), x.end(), src.data());
                    vp_ln_f32(src.data(), dst.data(), n);
                    const std::vector<float> want = lnModel(x, src.data(), dst.data(), cls());
                    ASSERT_TRUE(mathtest::sameBits(dst.data(), want.data(), 4 * n))
                        << "n=" << n << " soff=" << soff << " doff=" << doff;
                }
    }
}

TEST_P(MathLn, InPlaceGivesTheSeparateDestinationResult)
{
    // The same array as source and destination: the shared-division path still reads its inputs.
    const std::vector<float> in = mathtest::values(600, 1e-3f, 1e4f, 22, false);
    for (int32_t n : {5, 32, 40, 256, 600})
        for (size_t off = 0; off < 32; off += 4)
        {
            GuardedBuffer<float> a(n, off);
            std::copy(in.begin(), in.begin() + n, a.data());
            std::vector<float> x(in.begin(), in.begin() + n);
            ASSERT_EQ(vp_ln_f32(a.data(), a.data(), n), VP_OK);
            const std::vector<float> want = lnModel(x, a.data(), a.data(), cls());
            ASSERT_TRUE(mathtest::sameBits(a.data(), want.data(), 4 * n)) << "n=" << n << " off=" << off;
            for (int32_t i = 0; i < n; ++i)
                ASSERT_NEAR(a[i], std::log(static_cast<double>(x[i])),
                            1e-6 * std::max(1.0, std::fabs(std::log(static_cast<double>(x[i])))));
        }
}

TEST_P(MathLn, SpecialValuesAndCodes)
{
    struct Row
    {
        uint32_t in, out;
        VpStatus status;
    };
    const Row rows[] = {
        {0x3F800000u, 0x00000000u, VP_OK},           // ln 1 = +0
        {0x40000000u, 0x3F317218u, VP_OK},           // ln 2 exactly
        {0x3F000000u, 0xBF317218u, VP_OK},           // ln 0.5
        {0x00000000u, 0xFF800000u, VP_WARN_LN_ZERO}, // +0
        {0x80000000u, 0xFFC00000u, VP_WARN_LN_NEG},  // -0 counts as negative
        {0xBF800000u, 0xFFC00000u, VP_WARN_LN_NEG},
        {0xFFC00000u, 0xFFC00000u, VP_WARN_LN_NEG},
        {0xFF800000u, 0xFFC00000u, VP_WARN_LN_NEG},
        {0x7FC12345u, 0x7FC12345u, VP_OK}, // positive quiet NaN kept
        {0x7F800000u, 0x7F800000u, VP_OK}, // ln +inf = +inf
    };
    for (const Row& r : rows)
    {
        const float x = runtime(floatOf(r.in));
        float y = 0.0f;
        EXPECT_EQ(vp_ln_f32(&x, &y, 1), r.status) << std::hex << r.in;
        EXPECT_EQ(bitsOf(y), r.out) << std::hex << r.in;
    }
    // 1e20 lies outside the screening range and still gets its logarithm.
    const float x = runtime(1e20f);
    float y;
    EXPECT_EQ(vp_ln_f32(&x, &y, 1), VP_OK);
    EXPECT_NEAR(y, 46.0517f, 1e-4f);
}

TEST_P(MathLn, FirstZeroOrNegativeDecidesTheWarning)
{
    float out[3];
    const float a[3] = {1.0f, runtime(0.0f), -1.0f};
    EXPECT_EQ(vp_ln_f32(a, out, 3), VP_WARN_LN_ZERO);
    EXPECT_TRUE(std::isinf(out[1]) && out[1] < 0 && std::isnan(out[2]));
    const float b[3] = {1.0f, -1.0f, runtime(0.0f)};
    EXPECT_EQ(vp_ln_f32(b, out, 3), VP_WARN_LN_NEG);

    // Across chunks of 256: the chunk holding the first special element decides.
    std::vector<float> x(600, 1.0f), y(600);
    x[300] = -2.0f;
    x[550] = 0.0f;
    EXPECT_EQ(vp_ln_f32(x.data(), y.data(), 600), VP_WARN_LN_NEG);
    x[300] = 1.0f;
    EXPECT_EQ(vp_ln_f32(x.data(), y.data(), 600), VP_WARN_LN_ZERO);
    x[10] = -1.0f;
    EXPECT_EQ(vp_ln_f32(x.data(), y.data(), 600), VP_WARN_LN_NEG);
    // Every element is still written.
    EXPECT_TRUE(std::isinf(y[550]) && y[599] == 0.0f);
    // The same through the in-place path.
    EXPECT_EQ(vp_ln_f32(x.data(), x.data(), 600), VP_WARN_LN_NEG);
    EXPECT_TRUE(std::isinf(x[550]) && std::isnan(x[10]));
}

TEST_P(MathLn, AccuracyAgainstLibm)
{
    std::vector<float> in;
    for (int i = 0; i < 100000; ++i)
        in.push_back(std::exp(-43.0f + 86.0f * static_cast<float>(i) / 100000.0f)); // 2e-19 .. 5e18
    for (int i = 1; i < 20000; ++i)
        in.push_back(0.5f + static_cast<float>(i) / 20000.0f); // around 1, where ln is small
    std::vector<float> out(in.size());
    ASSERT_EQ(vp_ln_f32(in.data(), out.data(), static_cast<int32_t>(in.size())), VP_OK);
    double worst = 0.0;
    for (size_t i = 0; i < in.size(); ++i)
    {
        const double ref = std::log(static_cast<double>(in[i]));
        // Absolute error near ln x = 0, relative elsewhere: ulp of max(|ln x|, 0.5).
        worst = std::max(worst, std::fabs(out[i] - ref) / mathtest::ulpOf(std::max(std::fabs(ref), 0.5)));
    }
    EXPECT_LE(worst, 4.0) << "worst error in units of the last place";
}

TEST_P(MathLn, LeavesTheControlRegisterAlone)
{
    vptest::MxcsrGuard g(0x1F80u | 0x8040u);
    const float x[3] = {runtime(-1.0f), runtime(0.0f), runtime(2.0f)};
    float y[3];
    vp_ln_f32(x, y, 3);
    EXPECT_EQ(_mm_getcsr() & 0xFFC0u, 0x1F80u | 0x8040u);
}

TEST_P(MathExp, ArgumentChecks)
{
    float x = 1.0f, y = 0.0f;
    EXPECT_EQ(vp_exp_f32(nullptr, &y, 0), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_exp_f32(&x, nullptr, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_exp_f32(&x, &y, 0), VP_ERR_SIZE);
    EXPECT_EQ(vp_ln_f32(&x, nullptr, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_ln_f32(&x, &y, -1), VP_ERR_SIZE);
    EXPECT_EQ(y, 0.0f);
}

VP_INSTANTIATE_PER_CLASS(MathExp);
VP_INSTANTIATE_PER_CLASS(MathLn);
} // namespace
} // namespace KQ_UNITY_ID

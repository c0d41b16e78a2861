// Single-bin DFT: argument checks, the recurrence bit for bit against a scalar model, the bin against a
// long-double DFT, and the documented small cases.
#include <cmath>
#include <limits>
#include <vector>

#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::bitsOf;

constexpr float kEps = 1e-7f;

struct C
{
    float re, im;
};
C rot(C a, float c, float s)
{
    return {a.re * c + a.im * s, a.im * c - a.re * s};
}
C add(C a, C b)
{
    return {a.re + b.re, a.im + b.im};
}

// Four chains over every fourth sample, each a Horner recurrence from the last sample back, then joined
// with the len mod 4 samples in front. Twiddles from one cos and sin in double and the multiple-angle
// identities, each rounded to float.
VpComplexF32 modelBin(const std::vector<float>& x, float f)
{
    const int len = static_cast<int>(x.size()), r = len % 4;
    const double w = static_cast<double>(f) * 6.283185307179586;
    const double c = std::cos(w), s = std::sin(w);
    const double c2 = 2 * c * c - 1, s2 = 2 * c * s;
    const double c3 = (4 * c * c - 3) * c, s3 = (3 - 4 * s * s) * s;
    const double c4 = 2 * c2 * c2 - 1, s4 = 2 * c2 * s2;
    const float cf[5] = {1, float(c), float(c2), float(c3), float(c4)};
    const float sf[5] = {0, float(s), float(s2), float(s3), float(s4)};
    C a[4] = {};
    for (int i = 0; i < 4; ++i)
        for (int m = len - 4; m >= r; m -= 4)
            a[i] = add(rot(a[i], cf[4], sf[4]), {x[m + i], kEps});
    C out;
    if (r == 0)
        out = add(add(add(a[0], rot(a[1], cf[1], sf[1])), rot(a[2], cf[2], sf[2])), rot(a[3], cf[3], sf[3]));
    else if (r == 1)
    {
        const C p[4] = {rot(a[0], cf[1], sf[1]), rot(a[1], cf[2], sf[2]), rot(a[2], cf[3], sf[3]),
                        rot(a[3], cf[4], sf[4])};
        out = {x[0] + p[0].re + p[1].re + p[2].re + p[3].re, p[0].im + p[1].im + p[2].im + p[3].im};
    }
    else if (r == 2)
    {
        const C b2 = add(rot(a[2], cf[4], sf[4]), {x[0], kEps}),
                b3 = add(rot(a[3], cf[4], sf[4]), {x[1], kEps});
        out = add(add(add(rot(a[0], cf[2], sf[2]), rot(a[1], cf[3], sf[3])), b2), rot(b3, cf[1], sf[1]));
    }
    else
    {
        const C b2 = add(rot(a[2], cf[4], sf[4]), {x[1], kEps}),
                b3 = add(rot(a[3], cf[4], sf[4]), {x[2], kEps});
        const C p[4] = {rot(a[0], cf[3], sf[3]), rot(a[1], cf[4], sf[4]), rot(b2, cf[1], sf[1]),
                        rot(b3, cf[2], sf[2])};
        out = {x[0] + p[0].re + p[1].re + p[2].re + p[3].re, p[0].im + p[1].im + p[2].im + p[3].im};
    }
    return {out.re, out.im};
}

std::vector<float> noise(int n, uint32_t seed)
{
    std::vector<float> x(n);
    uint32_t s = seed * 2654435761u + 7u;
    for (float& v : x)
    {
        s = s * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(s)) * 4.6566e-10f;
    }
    return x;
}

class Goertzel : public vptest::PerClass
{
};
VP_INSTANTIATE_PER_CLASS(Goertzel);

TEST_P(Goertzel, ChecksInOrderAndWritesNothingOnError)
{
    const float x[4] = {1, 2, 3, 4};
    VpComplexF32 out{9, 9};
    struct Case
    {
        const float* s;
        VpComplexF32* d;
        int32_t len;
        float f;
        VpStatus want;
    } cases[] = {
        {nullptr, &out, 4, 0.1f, VP_ERR_NULL_PTR},
        {x, nullptr, 4, 0.1f, VP_ERR_NULL_PTR},
        {nullptr, &out, 0, 2.0f, VP_ERR_NULL_PTR},
        {x, &out, 0, 0.1f, VP_ERR_SIZE},
        {x, &out, -5, 2.0f, VP_ERR_SIZE},
        {x, &out, 4, 1.0f, VP_ERR_REL_FREQ},
        {x, &out, 4, -1e-30f, VP_ERR_REL_FREQ},
        {x, &out, 4, std::numeric_limits<float>::infinity(), VP_ERR_REL_FREQ},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(vp_goertzel_f32(c.s, c.len, c.d, vptest::runtime(c.f)), c.want) << c.len << " " << c.f;
        EXPECT_EQ(out.re, 9.0f);
        EXPECT_EQ(out.im, 9.0f);
    }
}

TEST_P(Goertzel, DocumentedSmallCases)
{
    VpComplexF32 out{};
    const float one[1] = {-2.5f};
    ASSERT_EQ(vp_goertzel_f32(one, 1, &out, 0.3f), VP_OK);
    EXPECT_EQ(out.re, -2.5f);
    EXPECT_EQ(out.im, 0.0f);

    const float two[2] = {1.5f, 2.0f};
    ASSERT_EQ(vp_goertzel_f32(two, 2, &out, 0.0f), VP_OK);
    EXPECT_EQ(out.re, 3.5f);
    EXPECT_EQ(out.im, 2 * kEps);

    // f = 0: the sum of the samples, and len x 1e-7 (odd: len - 1) in the imaginary part.
    for (int len : {8, 9, 100, 101})
    {
        std::vector<float> x(len, 0.5f);
        ASSERT_EQ(vp_goertzel_f32(x.data(), len, &out, 0.0f), VP_OK);
        EXPECT_EQ(out.re, 0.5f * len);
        EXPECT_NEAR(out.im, (len & ~1) * 1e-7, 1e-5 * len * 1e-7) << len;
    }

    const float ones[4] = {1, 1, 1, 1};
    ASSERT_EQ(vp_goertzel_f32(ones, 4, &out, 0.5f), VP_OK);
    EXPECT_NEAR(out.re, 0.0f, 1e-6);
    EXPECT_NEAR(out.im, 0.0f, 1e-6);

    ASSERT_EQ(vp_goertzel_f32(ones, 4, &out, vptest::runtime(-0.0f)), VP_OK);
    EXPECT_EQ(out.re, 4.0f);
    ASSERT_EQ(vp_goertzel_f32(ones, 4, &out, vptest::runtime(std::numeric_limits<float>::quiet_NaN())),
              VP_OK);
    EXPECT_TRUE(std::isnan(out.re) && std::isnan(out.im));
}

// Every remainder of len mod 4, lengths past several blocks, frequencies across [0, 1), unaligned
// sources: the bits of the scalar recurrence, and every class gives them.
TEST_P(Goertzel, MatchesTheRecurrenceBitForBit)
{
    for (int len : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 64, 1001, 4099})
        for (float f : {0.0f, 0.01f, 0.1f, 0.25f, 1.0f / 3, 0.5f, 0.77f, 0.999f})
        {
            const std::vector<float> x = noise(len, len + 17);
            vptest::GuardedBuffer<float> src(len, 4);
            std::copy(x.begin(), x.end(), src.data());
            VpComplexF32 out{};
            ASSERT_EQ(vp_goertzel_f32(src.data(), len, &out, f), VP_OK);
            const VpComplexF32 want = modelBin(x, f);
            EXPECT_EQ(bitsOf(out.re), bitsOf(want.re)) << len << " " << f;
            EXPECT_EQ(bitsOf(out.im), bitsOf(want.im)) << len << " " << f;
        }
}

// Against sum over n of (x[n] + j eps_n) e^(-j 2 pi f n) in long double. Error model: float twiddles
// and one rounding per multiply-add in chains of len / 4 steps, so the error grows with len:
// |X - ref| <= 8 * len * 2^-24 * sum |x[n] + j eps_n|.
TEST_P(Goertzel, AgreesWithLongDoubleDft)
{
    for (int len : {1, 3, 16, 37, 256, 1000, 4096})
        for (float f : {0.0f, 0.003f, 0.125f, 0.2f, 0.5f, 0.61f, 0.9f})
        {
            const std::vector<float> x = noise(len, 3 * len + 1);
            long double re = 0, im = 0, mass = 0;
            for (int n = 0; n < len; ++n)
            {
                const long double e = (n == 0 && (len & 1)) ? 0.0L : static_cast<long double>(kEps);
                const long double ph = -2.0L * 3.14159265358979323846264338327950288L * f * n;
                re += x[n] * std::cos(ph) - e * std::sin(ph);
                im += x[n] * std::sin(ph) + e * std::cos(ph);
                mass += std::hypot(static_cast<long double>(x[n]), e);
            }
            VpComplexF32 out{};
            ASSERT_EQ(vp_goertzel_f32(x.data(), len, &out, f), VP_OK);
            const long double tol = 8.0L * len * std::ldexp(1.0L, -24) * mass;
            EXPECT_LE(std::hypot(out.re - re, out.im - im), tol) << len << " " << f;
        }
}
} // namespace
} // namespace KQ_UNITY_ID

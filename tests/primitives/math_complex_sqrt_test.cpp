// Complex float64 square root of classes 2-3: bit-exact against a scalar model of the grouped algorithm
// (shared reciprocal or lone quotients, (4, 3) padding), at every tail length, in place and not; the
// principal-branch signs and the ranges where the shared reciprocal overflows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "math/math_kernels.h"
#include "primitives/class_support.h"
#include "primitives/math_support.h"
#include "primitives/support.h"

namespace
{
using vptest::GuardedBuffer;

uint64_t bits(double x)
{
    uint64_t b;
    std::memcpy(&b, &x, 8);
    return b;
}
double fromBits(uint64_t b)
{
    double x;
    std::memcpy(&x, &b, 8);
    return x;
}

// One group of four interleaved elements, operation by operation.
void modelGroup(const double* z, double* out)
{
    double t[4], b[4], u[4];
    for (int k = 0; k < 4; ++k)
    {
        const double a = 0.5 * z[2 * k];
        b[k] = 0.5 * z[2 * k + 1];
        const double r = std::sqrt(a * a + b[k] * b[k]);
        t[k] = std::sqrt(r + std::fabs(a));
    }
    const double p01 = t[0] * t[1], p23 = t[2] * t[3], p = p01 * p23;
    if (p > 0)
    {
        const double rec = 1.0 / p, q01 = p23 * rec, q23 = p01 * rec;
        const double inv[4] = {t[1] * q01, q01 * t[0], t[3] * q23, q23 * t[2]};
        for (int k = 0; k < 4; ++k)
            u[k] = inv[k] * b[k];
    }
    else
        for (int k = 0; k < 4; ++k)
            u[k] = (t[k] == 0 || std::isnan(t[k])) ? t[k] : b[k] / t[k];
    for (int k = 0; k < 4; ++k)
    {
        const uint64_t sy = bits(z[2 * k + 1]) & (1ull << 63);
        const double absU = std::fabs(u[k]);
        const bool negX = (bits(z[2 * k]) >> 63) != 0;
        out[2 * k] = negX ? absU : t[k];
        out[2 * k + 1] = fromBits(bits(negX ? t[k] : absU) | sy);
    }
}

std::vector<double> model(const double* z, int32_t n)
{
    std::vector<double> out(2 * n);
    for (int32_t i = 0; i < n; i += 4)
    {
        double g[8], r[8];
        for (int k = 0; k < 8; ++k)
            g[k] = 2 * i + k < 2 * n ? z[2 * i + k] : (k % 2 == 0 ? 4.0 : 3.0);
        modelGroup(g, r);
        for (int k = 0; k < 8 && 2 * i + k < 2 * n; ++k)
            out[2 * i + k] = r[k];
    }
    return out;
}

class MathSqrtC64 : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!vptest::canRun(2))
            GTEST_SKIP() << "processor cannot run class 2";
    }
    // Runs the kernel on n elements at a destination offset (bytes), separately and in place.
    static void run(const std::vector<double>& in, int32_t n, size_t off, std::vector<double>& sep,
                    std::vector<double>& inplace)
    {
        GuardedBuffer<double> src(2 * n, (off + 8) % 16), dst(2 * n, off), io(2 * n, off);
        for (int32_t k = 0; k < 2 * n; ++k)
            src[k] = io[k] = in[k];
        vpk_math_sqrt_c64_ssse3(src.data(), dst.data(), n);
        vpk_math_sqrt_c64_ssse3(io.data(), io.data(), n);
        sep.assign(dst.data(), dst.data() + 2 * n);
        inplace.assign(io.data(), io.data() + 2 * n);
    }
};

TEST_F(MathSqrtC64, MatchesModelAtEveryTailAndLayout)
{
    mathtest::Lcg g(7);
    std::vector<double> in;
    for (int k = 0; k < 2 * 40; ++k)
    {
        const double m = std::ldexp(1.0 + g.next() / 4294967296.0, static_cast<int>(g.next() % 600) - 300);
        in.push_back(g.next() % 2 ? -m : m);
    }
    // A zero, a signed NaN, an infinity and a huge element, each spoiling or overflowing its group.
    in[2 * 9] = 0.0, in[2 * 9 + 1] = -0.0;
    in[2 * 14 + 1] = -NAN;
    in[2 * 21] = -INFINITY;
    in[2 * 26] = 3e154;
    for (uint32_t mode : mathtest::kModes)
        for (int32_t n = 1; n <= 40; ++n)
            for (size_t off : {0, 8})
            {
                vptest::MxcsrGuard guard(mode);
                std::vector<double> sep, inplace;
                run(in, n, off, sep, inplace);
                const std::vector<double> want = model(in.data(), n);
                ASSERT_TRUE(mathtest::sameBits(sep.data(), want.data(), 16 * n)) << n << " " << off;
                ASSERT_TRUE(mathtest::sameBits(inplace.data(), want.data(), 16 * n)) << n << " " << off;
            }
}

TEST_F(MathSqrtC64, PrincipalValuesAndGroupPaths)
{
    struct Case
    {
        std::vector<double> in, want;
    };
    const double big = 1.4553466902253548e77; // sqrt((|z| + x) / 2) for z = (2e154, 1e154)
    const Case cases[] = {
        // A zero root: lone quotients for the whole group, signs of the principal branch.
        {{-4, 0, -4, -0.0, 3, 4, 0, 0}, {0, 2, 0, -2, 2, 1, 0, 0}},
        {{-0.0, 0, 4, 0}, {0, 0, 2, 0}},
        // Shared reciprocal: exact roots of perfect squares.
        {{4, 0, 9, 0, 16, 0, 25, 0}, {2, 0, 3, 0, 4, 0, 5, 0}},
        // Only the (4, 3) padding around one element.
        {{-9, -0.0}, {0, -3}},
    };
    for (const Case& c : cases)
    {
        const int32_t n = static_cast<int32_t>(c.in.size() / 2);
        std::vector<double> sep, inplace;
        run(c.in, n, 0, sep, inplace);
        ASSERT_TRUE(mathtest::sameBits(sep.data(), c.want.data(), 16 * n)) << c.in[0];
        ASSERT_TRUE(mathtest::sameBits(inplace.data(), c.want.data(), 16 * n)) << c.in[0];
    }

    // The product of four roots near 1.46e77 overflows: reciprocal 0, every imaginary part 0.
    std::vector<double> huge(8), out, io;
    for (int k = 0; k < 4; ++k)
        huge[2 * k] = 2e154, huge[2 * k + 1] = 1e154;
    run(huge, 4, 0, out, io);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(out[2 * k], big, big * 1e-15);
        EXPECT_EQ(bits(out[2 * k + 1]), 0u);
    }
    // Below that range the shared reciprocal still gives the root.
    std::vector<double> large(8);
    for (int k = 0; k < 4; ++k)
        large[2 * k] = 1e150, large[2 * k + 1] = 1e150;
    run(large, 4, 0, out, io);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(out[2 * k], 1.0986841134678100e75, 1e61);
        EXPECT_NEAR(out[2 * k + 1], 4.5508986056222733e74, 1e60);
    }
    // A NaN in either part gives NaN parts.
    std::vector<double> nan = {NAN, 1, 1, NAN, 1, 1};
    run(nan, 3, 8, out, io);
    EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1]) && std::isnan(out[2]) && std::isnan(out[3]));
}
} // namespace

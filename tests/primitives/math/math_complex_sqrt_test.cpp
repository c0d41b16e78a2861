// Complex float64 square roots: the classes 2-3 kernel bit-exact against a scalar model of the grouped
// algorithm (shared reciprocal or lone quotients, (4, 3) padding), at every tail length, in place and not;
// the principal-branch signs and the ranges where the shared reciprocal overflows; the paired kernel of
// classes 0-1 and 4 against its own model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "math/math_kernels.h"
#include "support/processor_class.h"
#include "primitives/math/math_support.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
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
// Classes 0-1 and 4: pairs share 1/(t0 t1); a zero t divides as 1; x < 0 (not its sign bit) swaps the parts.
std::vector<double> modelPairs(const double* z, int32_t n)
{
    std::vector<double> out(2 * n);
    auto parts = [&](int32_t k, double& t, double& b)
    {
        const double a = 0.5 * z[2 * k];
        b = 0.5 * z[2 * k + 1];
        t = std::sqrt(std::sqrt(a * a + b * b) + std::fabs(a));
    };
    auto put = [&](int32_t k, double t, double u)
    {
        const bool neg = z[2 * k] < 0;
        out[2 * k] = neg ? u : t;
        out[2 * k + 1] = fromBits(bits(neg ? t : u) | (bits(z[2 * k + 1]) & (1ull << 63)));
    };
    int32_t k = 0;
    for (; n - k >= 2; k += 2)
    {
        double t0, b0, t1, b1;
        parts(k, t0, b0);
        parts(k + 1, t1, b1);
        const double d0 = t0 == 0 ? 1.0 : t0, d1 = t1 == 0 ? 1.0 : t1;
        const double rec = 1.0 / (d0 * d1);
        put(k, t0, std::fabs(b0) * (d1 * rec));
        put(k + 1, t1, std::fabs(b1) * (d0 * rec));
    }
    if (k < n)
    {
        double t, b;
        parts(k, t, b);
        put(k, t, std::fabs(b) / (t == 0 ? 1.0 : t));
    }
    return out;
}

TEST(MathSqrtC64Pairs, MatchesModelAndPrincipalValues)
{
    using Kernel = decltype(vpk_math_sqrt_c64_sse2)*;
    const std::pair<int, Kernel> copies[] = {{0, vpk_math_sqrt_c64_sse2}, {4, vpk_math_sqrt_c64_sse41}};
    mathtest::Lcg g(9);
    std::vector<double> in;
    for (int k = 0; k < 2 * 20; ++k)
    {
        const double m = std::ldexp(1.0 + g.next() / 4294967296.0, static_cast<int>(g.next() % 600) - 300);
        in.push_back(g.next() % 2 ? -m : m);
    }
    in[2 * 3] = 0.0, in[2 * 3 + 1] = 0.0;
    in[2 * 6] = -0.0, in[2 * 6 + 1] = 3.0;
    in[2 * 9 + 1] = NAN;
    for (const auto& [cls, kernel] : copies)
    {
        if (!vptest::canRun(cls))
            continue;
        for (int32_t n = 1; n <= 20; ++n)
            for (size_t off : {0, 8})
            {
                GuardedBuffer<double> src(2 * n, (off + 8) % 16), dst(2 * n, off), io(2 * n, off);
                for (int32_t k = 0; k < 2 * n; ++k)
                    src[k] = io[k] = in[k];
                kernel(src.data(), dst.data(), n);
                kernel(io.data(), io.data(), n);
                const std::vector<double> want = modelPairs(in.data(), n);
                ASSERT_TRUE(mathtest::sameBits(dst.data(), want.data(), 16 * n)) << cls << " " << n;
                ASSERT_TRUE(mathtest::sameBits(io.data(), want.data(), 16 * n)) << cls << " " << n;
            }
        const double z[] = {-4, 0, -4, -0.0, 3, 4, 0, 0, 4, 0};
        const double want[] = {0, 2, 0, -2, 2, 1, 0, 0, 2, 0};
        double out[10];
        kernel(z, out, 5);
        EXPECT_TRUE(mathtest::sameBits(out, want, sizeof out)) << cls;
    }
}
TEST(MathLookupU8, AppliesTheTableInPlaceAndNot)
{
    uint8_t table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = static_cast<uint8_t>(std::lround(std::sqrt(v)) * 3 + 1);
    std::vector<uint8_t> in(300);
    for (size_t k = 0; k < in.size(); ++k)
        in[k] = static_cast<uint8_t>(k * 37 + 11);
    using Lookup = decltype(vpk_math_lookup_u8_sse2)*;
    const std::pair<int, Lookup> copies[] = {
        {0, vpk_math_lookup_u8_sse2}, {2, vpk_math_lookup_u8_ssse3}, {4, vpk_math_lookup_u8_sse41}};
    for (const auto& [cls, kernel] : copies)
    {
        if (!vptest::canRun(cls))
            continue;
        for (int32_t n : {1, 15, 16, 17, 300})
        {
            std::vector<uint8_t> out(n + 1, 0xEE), io(in.begin(), in.begin() + n);
            kernel(in.data(), out.data(), n, table);
            kernel(io.data(), io.data(), n, table);
            for (int32_t k = 0; k < n; ++k)
            {
                ASSERT_EQ(out[k], table[in[k]]) << cls << " " << n;
                ASSERT_EQ(io[k], table[in[k]]) << cls << " " << n;
            }
            ASSERT_EQ(out[n], 0xEE);
        }
    }
}
} // namespace
} // namespace KQ_UNITY_ID

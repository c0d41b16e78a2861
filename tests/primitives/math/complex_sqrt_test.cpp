// Complex float64 square roots: the classes 2-3 kernel bit-exact against a scalar model of the grouped
// algorithm (shared reciprocal or lone quotients, (4, 3) padding), at every tail length, in place and not;
// the principal-branch signs, and each part of the roots of elements whose squares or whose group's product
// of roots leave the double range, whose parts differ vastly, or drawn from the whole range, against a long
// double reference; the paired kernel of classes 0-1 and 4 against its own model and the same roots.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <utility>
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
using vptest::bitsOfD;
using vptest::doubleOf;
using vptest::GuardedBuffer;

// The halved parts of one element, scaled by s = 2^600 where their squares underflow and by s = 2^-512 where
// they overflow with both parts finite; back = 1 / sqrt(s) scales t back, and yq, the imaginary part scaled
// by sqrt(s), gives the other part of the root as (yq / t) / 2 unscaled.
void scaledHalves(double x, double y, double& a, double& b, double& back, double& yq)
{
    const double sum = (0.5 * x) * (0.5 * x) + (0.5 * y) * (0.5 * y);
    double scale = 1, root = 1;
    back = 1;
    if (sum < 0x1p-1022)
        scale = 0x1p600, back = 0x1p-300, root = 0x1p300;
    else if (std::isinf(sum) && std::isfinite(x) && std::isfinite(y))
        scale = 0x1p-512, back = 0x1p256, root = 0x1p-256;
    a = (x * scale) * 0.5;
    b = (y * scale) * 0.5;
    yq = y * root;
}

// One group of four interleaved elements, operation by operation.
void modelGroup(const double* z, double* out)
{
    double t[4], b[4], u[4], back[4];
    for (int k = 0; k < 4; ++k)
    {
        double a, unscaled;
        scaledHalves(z[2 * k], z[2 * k + 1], a, unscaled, back[k], b[k]);
        const double r = std::sqrt(a * a + unscaled * unscaled);
        t[k] = std::sqrt(r + std::fabs(a));
    }
    const double p01 = t[0] * t[1], p23 = t[2] * t[3], p = p01 * p23;
    if (p >= 0x1p-1020 && p <= 0x1p1020)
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
        t[k] *= back[k];
        u[k] *= 0.5;
        const uint64_t sy = bitsOfD(z[2 * k + 1]) & (1ull << 63);
        const double absU = std::fabs(u[k]);
        const bool negX = (bitsOfD(z[2 * k]) >> 63) != 0;
        out[2 * k] = negX ? absU : t[k];
        out[2 * k + 1] = doubleOf(bitsOfD(negX ? t[k] : absU) | sy);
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

// Rows of whole groups far from 1: four huge elements (their roots' product overflows), four tiny ones
// (their squares underflow), denormal parts, groups mixing both ends, and parts of very unequal size (the
// smaller part of the root far below the larger, down to the denormals).
std::vector<std::vector<double>> extremeRows()
{
    auto four = [](double x, double y) { return std::vector<double>{x, y, x, y, x, y, x, y}; };
    return {four(2e154, 1e154),
            four(1e-160, 0),
            four(1e-300, 0),
            four(1e300, 1e300),
            four(-1e308, 1e308),
            four(3e-154, -2e-154),
            four(5e-324, 0),
            {1e-300, 0, 1e300, 1e300, 4, 3, -0.0, 1e-310},
            {1e154, 1e154, 1e154, 1e154, 1e-100, 1e-100, 1e-160, 1e-161},
            four(1e200, 1e-200),
            {-1e200, -1e-200, 1e-200, 1e200, 1e300, 3e-160, -2e250, 1e-100},
            {1e-170, 1e-300, -1e-160, 5e-324, 1e308, -5e-324, 1e-310, -1e300}};
}

// Every part of every output element within a few ulp of the principal root's (long double has the range
// for these); a part below the normal range within a few units of the smallest denormal.
void expectPrincipalRoots(const std::vector<double>& in, const std::vector<double>& out, const char* what)
{
    for (size_t k = 0; 2 * k < in.size(); ++k)
    {
        const std::complex<long double> want = std::sqrt(std::complex<long double>(in[2 * k], in[2 * k + 1]));
        const long double parts[2] = {want.real(), want.imag()};
        for (int j = 0; j < 2; ++j)
            EXPECT_NEAR(out[2 * k + j], static_cast<double>(parts[j]),
                        static_cast<double>(std::fabs(parts[j]) * 9e-16L + 2e-323L))
                << what << " part " << j << " of (" << in[2 * k] << ", " << in[2 * k + 1] << ")";
    }
}

// Elements with exponents over the whole float64 range and random signs.
std::vector<double> fullRange(uint32_t seed, int elements)
{
    mathtest::Lcg g(seed);
    std::vector<double> in;
    for (int k = 0; k < 2 * elements; ++k)
    {
        const double m = std::ldexp(1.0 + g.next() / 4294967296.0, static_cast<int>(g.next() % 2094) - 1071);
        in.push_back(g.next() % 2 ? -m : m);
    }
    return in;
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
    std::vector<double> in = fullRange(7, 40);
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
    std::vector<double> out, io;

    // Groups whose parts square out of range or whose product of roots overflows or underflows.
    for (const std::vector<double>& in : extremeRows())
    {
        const int32_t n = static_cast<int32_t>(in.size() / 2);
        run(in, n, 0, out, io);
        expectPrincipalRoots(in, out, "group");
        expectPrincipalRoots(in, io, "group in place");
    }
    // Random elements over the whole range, grouped as they come.
    const std::vector<double> random = fullRange(11, 400);
    run(random, 400, 8, out, io);
    expectPrincipalRoots(random, out, "random");
    // A NaN in either part gives NaN parts.
    std::vector<double> nan = {NAN, 1, 1, NAN, 1, 1};
    run(nan, 3, 8, out, io);
    EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1]) && std::isnan(out[2]) && std::isnan(out[3]));
}
// Classes 0-1 and 4: pairs share 1/(t0 t1); a zero t divides as 1; x < 0 (not its sign bit) swaps the parts.
std::vector<double> modelPairs(const double* z, int32_t n)
{
    std::vector<double> out(2 * n);
    double back[2];
    auto parts = [&](int32_t k, double& t, double& yq)
    {
        double a, b;
        scaledHalves(z[2 * k], z[2 * k + 1], a, b, back[k % 2], yq);
        t = std::sqrt(std::sqrt(a * a + b * b) + std::fabs(a));
    };
    auto put = [&](int32_t k, double t, double u)
    {
        t *= back[k % 2];
        u *= 0.5;
        const bool neg = z[2 * k] < 0;
        out[2 * k] = neg ? u : t;
        out[2 * k + 1] = doubleOf(bitsOfD(neg ? t : u) | (bitsOfD(z[2 * k + 1]) & (1ull << 63)));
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
    const std::pair<int, Kernel> copies[] = {{0, vpk_math_sqrt_c64_copies[0]},
                                             {4, vpk_math_sqrt_c64_copies[4]}};
    std::vector<double> in = fullRange(9, 20);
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
        std::vector<std::vector<double>> rows = extremeRows();
        rows.push_back(fullRange(11, 400));
        for (const std::vector<double>& row : rows)
            for (size_t n : {row.size() / 2, size_t{1}})
            {
                const std::vector<double> in(row.begin(), row.begin() + 2 * n);
                std::vector<double> got(in.size());
                kernel(in.data(), got.data(), static_cast<int32_t>(n));
                expectPrincipalRoots(in, got, cls == 0 ? "pairs sse2" : "pairs sse41");
            }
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
    const std::pair<int, Lookup> copies[] = {{0, vpk_math_lookup_u8_copies[0]},
                                             {2, vpk_math_lookup_u8_copies[2]},
                                             {4, vpk_math_lookup_u8_copies[4]}};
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

// Float64 logarithm kernels of classes 0-1, 2-3 and 4: bit-exact against a scalar model of the table
// algorithm at every count and offset, in place, in both MXCSR modes; the table's fixed rows and accuracy;
// accuracy against long double; the special values and the return code.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/ln_f64_table.h"
#include "math/math_copies.h"
#include "support/processor_class.h"
#include "primitives/math/math_model.h"
#include "primitives/math/math_support.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using mathmodel::bitsOfD;
using mathmodel::doubleOf;
using vptest::bitsOf;
using vptest::GuardedBuffer;

// Pairs the two kernels of one class. Both read doubles and return the same warning code; f64
// writes doubles and f32 writes the results narrowed to float. The pointer types come from the
// sse2 declarations, so the copies of every class must share those signatures.
struct LnCopy
{
    int cls;
    decltype(vpk_math_ln_f64_sse2)* f64;
    decltype(vpk_math_ln_f64_to_f32_sse2)* f32;
};
LnCopy copiesOf(int cls)
{
    return {cls, vpk_math_ln_f64_copies[cls], vpk_math_ln_f64_to_f32_copies[cls]};
}
const LnCopy kCopies[] = {copiesOf(0), copiesOf(2), copiesOf(4)};

// Row j, from 0 to 64, is four doubles: [0] and [1] both hold the reciprocal r, [2] and [3] the
// high and low parts of -ln r.
const double* entry(int j)
{
    return vp_tab_math_ln_f64 + 4 * j;
}

// The kernel's arithmetic for one element, in the order it is specified.
double model(double x)
{
    const uint64_t bits = bitsOfD(x);
    // Only the high word sorts the special cases. The sign is tested first, so -0, -inf and
    // negative NaNs all give the default NaN.
    const int32_t h = static_cast<int32_t>(bits >> 32);
    if (h < 0)
        return doubleOf(0xFFF8000000000000ull);
    // Holds for +0 and for denormals so small that their bits lie entirely in the low word, such
    // as 5e-324. A larger denormal like 1e-310 goes on through the arithmetic.
    if (h == 0)
        return doubleOf(0xFFF0000000000000ull);
    // Positive NaNs share this exit with +inf, so their payload is lost and the result is +inf.
    if (h >= 0x7FF00000)
        return doubleOf(0x7FF0000000000000ull);
    // Rounds the top 11 fraction bits to the nearest multiple of 32, which gives the nearest 1 +
    // j/64. For m = 1.5 the bits are 1024, plus 16 and masked again 1024, so j = 32. Values of m
    // just below 2 round up to j = 64, which is why the table has 65 rows.
    const int j = ((((h & 0x000FFE00) >> 9) + 16) & 0x0FE0) / 32;
    const double m = doubleOf((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    const double k = (h >> 20) - 1023;
    const double r = entry(j)[0], hi = entry(j)[2], lo = entry(j)[3];
    // mHi keeps 32 significant bits and r needs at most 12, so mHi * r is exact, and so is
    // subtracting 1 from a product this close to 1. uLo carries the rest. For m = 1.5, r =
    // 2731/4096 and u = 1/8192.
    const double mHi = doubleOf(bitsOfD(m) & 0x7FFFFFFFFFE00000ull), mLo = m - mHi;
    const double uHi = mHi * r - 1.0, uLo = mLo * r, u = uLo + uHi;
    const double a = hi + k * doubleOf(0x3FE62E42FEFA37FDull), b = lo + k * doubleOf(0x3D2EF35793C7672Eull);
    // a is zero for k = 0 with row 0, and for k = -1 with row 64, where the high parts of ln 2
    // cancel; that is x from about 0.996 to 1.0078. There uLo joins the leading sum at once
    // instead of being added after the polynomial.
    const double big = a == 0.0 ? (a + uHi) + uLo : a + uHi, t = a == 0.0 ? 0.0 : uLo;
    const double s = u * u;
    // p1 and p2 are polynomials in s, combined so that s * q approximates ln(1 + u) - u.
    const double p1 = (doubleOf(0x3FC24998090DC54Aull) * s + doubleOf(0x3FC9999998867A5Eull)) * s +
                      doubleOf(0x3FD55555555555A9ull);
    const double p2 = (doubleOf(0xBFC555C54DD57D7Cull) * s + doubleOf(0xBFCFFFFFFF201E11ull)) * s +
                      doubleOf(0xBFE000000000001Bull);
    const double q = p1 * u + p2;
    // Adds from the small terms to the large one. Regrouping the sum would change last bits and
    // break the bit-exact comparison.
    return ((s * q + b) + t) + big;
}

// Return code for the first n elements: the first one with a negative or zero high word decides, 4
// or 2, and later ones are ignored. Positive infinities and NaNs do not count.
int64_t modelCode(const std::vector<double>& x, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        const int32_t h = static_cast<int32_t>(bitsOfD(x[i]) >> 32);
        if (h < 0)
            return 4;
        if (h == 0)
            return 2;
    }
    return 0;
}

std::vector<double> inputs(size_t count, uint64_t seed)
{
    mathtest::Lcg g(seed);
    std::vector<double> v;
    for (size_t k = 0; k < count; ++k)
    {
        const double f = 1.0 + (g.next() * 4294967296.0 + g.next()) / 18446744073709551616.0;
        switch (g.next() % 8)
        {
        case 0: // around 1, where the near-one sum decides the last bits
            v.push_back(std::ldexp(f, -1) * (g.next() % 2 ? 1.0 : 1.0 / 1.0078125) + 0.25);
            break;
        case 1:
            v.push_back(1.0 + std::ldexp(f - 1.0, -static_cast<int>(g.next() % 40)));
            break;
        default:
            v.push_back(std::ldexp(f, static_cast<int>(g.next() % 2040) - 1020));
        }
    }
    return v;
}

TEST(MathLnF64, TableRows)
{
    EXPECT_EQ(bitsOfD(entry(0)[0]), 0x3FF0000000000000ull);
    EXPECT_EQ(entry(0)[2], 0.0);
    EXPECT_EQ(entry(0)[3], 0.0);
    // Row 64 must hold the very bits of the two ln 2 constants in the model, or the cancellation
    // for x just below 1 would leave a residue.
    EXPECT_EQ(bitsOfD(entry(64)[0]), 0x3FE0000000000000ull);
    EXPECT_EQ(bitsOfD(entry(64)[2]), 0x3FE62E42FEFA37FDull);
    EXPECT_EQ(bitsOfD(entry(64)[3]), 0x3D2EF35793C7672Eull);
    EXPECT_EQ(bitsOfD(entry(1)[2]), 0x3F8FBEA8B13C0017ull);
    EXPECT_EQ(bitsOfD(entry(32)[3]), 0x3D36892015F2401Bull);
    EXPECT_EQ(bitsOfD(entry(63)[2]), 0x3FE5EE82AA2417FDull);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(vp_tab_math_ln_f64) % 32, 0u);
    for (int j = 0; j <= 64; ++j)
    {
        // The reciprocal of 1 + j/64 rounded to a multiple of 1/4096: j = 32 gives 262144 / 96 =
        // 2730.67, so 2731/4096.
        const double r = std::round(262144.0 / (64 + j)) / 4096.0;
        EXPECT_EQ(entry(j)[0], r) << j;
        EXPECT_EQ(entry(j)[1], r) << j;
        // The logarithm is that of the rounded r, not of 1 + j/64, so rounding the reciprocal adds
        // no error to the identity ln m = ln(m * r) - ln r.
        const long double want = -std::log(static_cast<long double>(r));
        EXPECT_LE(std::fabs(static_cast<long double>(entry(j)[2]) + entry(j)[3] - want), 6e-16L) << j;
        EXPECT_LT(std::fabs(entry(j)[3]), 1.2e-13) << j;
    }
}

TEST(MathLnF64, MatchesModelAtEveryCountAndOffset)
{
    // Specials in both lanes of a pair, the first zero-class element after the first negative one.
    std::vector<double> in = inputs(300, 7);
    // Counts up to 9 expect code 0; from 31 on, the -0.0 at index 20 makes it 4 although 5e-324
    // follows.
    in[3] = INFINITY, in[6] = doubleOf(0x7FF8000000000001ull), in[9] = 1e-310, in[20] = -0.0, in[25] = 5e-324;
    for (const LnCopy& c : kCopies)
    {
        if (!vptest::canRun(c.cls))
            continue;
        for (uint32_t mode : mathtest::kModesAndRoundings)
        {
            // The model and the narrowing to float below run under the same guard as the kernels,
            // so both sides round alike.
            vptest::MxcsrGuard guard(mode);
            for (int32_t n : {1, 2, 3, 4, 5, 8, 9, 31, 32, 33, 300})
                for (size_t off : {0, 8})
                {
                    // Offsets are in bytes. The destination takes the opposite 8-byte offset to
                    // the source, so the two are never equally aligned, while io covers the
                    // in-place call.
                    GuardedBuffer<double> src(n, off), dst(n, 8 - off), io(n, off);
                    GuardedBuffer<float> d32(n, off / 2);
                    std::vector<double> want(n);
                    std::vector<float> want32(n);
                    for (int32_t i = 0; i < n; ++i)
                    {
                        src[i] = io[i] = in[i];
                        want[i] = model(in[i]);
                        want32[i] = static_cast<float>(want[i]);
                    }
                    const int64_t code = modelCode(in, n);
                    ASSERT_EQ(c.f64(src.data(), dst.data(), n), code);
                    ASSERT_EQ(c.f64(io.data(), io.data(), n), code);
                    ASSERT_EQ(c.f32(src.data(), d32.data(), n), code);
                    ASSERT_TRUE(mathtest::sameBits(dst.data(), want.data(), 8 * n)) << c.cls << " n=" << n;
                    ASSERT_TRUE(mathtest::sameBits(io.data(), want.data(), 8 * n)) << c.cls << " n=" << n;
                    ASSERT_TRUE(mathtest::sameBits(d32.data(), want32.data(), 4 * n)) << c.cls << " n=" << n;
                }
        }
    }
}

TEST(MathLnF64, AccuracyAgainstLongDouble)
{
    const std::vector<double> in = inputs(20000, 8);
    std::vector<double> out(in.size());
    for (const LnCopy& c : kCopies)
    {
        if (!vptest::canRun(c.cls))
            continue;
        c.f64(in.data(), out.data(), static_cast<int64_t>(in.size()));
        double worst = 0.0;
        for (size_t i = 0; i < in.size(); ++i)
        {
            // Beyond the error the constants carry (the two-part ln 2 and the table row differ from the true
            // values by up to a few 1e-16), the arithmetic adds at most two units in the last place.
            const int32_t h = static_cast<int32_t>(bitsOfD(in[i]) >> 32);
            const int j = ((((h & 0x000FFE00) >> 9) + 16) & 0x0FE0) / 32, k = (h >> 20) - 1023;
            const long double ln2 = std::log(2.0L);
            // Error of the constants alone: the row's two parts against -ln r, plus k times the
            // error of the two-part ln 2. It is subtracted from the measured error below.
            const long double constants = (static_cast<long double>(entry(j)[2]) + entry(j)[3] +
                                           std::log(static_cast<long double>(entry(j)[0]))) +
                                          k * (static_cast<long double>(doubleOf(0x3FE62E42FEFA37FDull)) +
                                               doubleOf(0x3D2EF35793C7672Eull) - ln2);
            const long double want = std::log(static_cast<long double>(in[i]));
            // One unit in the last place of the exact result: a logarithm near 2.3 has binary
            // exponent 1, so the unit is 2^-51.
            const double ulp = std::ldexp(1.0, std::ilogb(static_cast<double>(want)) - 52);
            if (want != 0)
                worst = std::max(
                    worst, static_cast<double>((std::fabs(out[i] - want) - std::fabs(constants)) / ulp));
        }
        EXPECT_LE(worst, 2.0) << c.cls;
    }
}

TEST(MathLnF64, SpecialValuesAndCodes)
{
    const double inf = INFINITY;
    struct Row
    {
        double in;
        uint64_t out;
        int64_t code;
    };
    const Row rows[] = {
        {1.0, 0x0000000000000000ull, 0},
        {2.0, bitsOfD(doubleOf(0x3D2EF35793C7672Eull) + doubleOf(0x3FE62E42FEFA37FDull)), 0},
        {0.5, bitsOfD(-(doubleOf(0x3D2EF35793C7672Eull) + doubleOf(0x3FE62E42FEFA37FDull))), 0},
        {0.0, 0xFFF0000000000000ull, 2},
        {doubleOf(1), 0xFFF0000000000000ull, 2}, // smallest denormal: high word zero
        {-0.0, 0xFFF8000000000000ull, 4},
        {-1.0, 0xFFF8000000000000ull, 4},
        {-inf, 0xFFF8000000000000ull, 4},
        {doubleOf(0xFFF8000000000123ull), 0xFFF8000000000000ull, 4},
        {inf, 0x7FF0000000000000ull, 0},
        {doubleOf(0x7FF8000000000123ull), 0x7FF0000000000000ull, 0},
        {doubleOf(0x7FF0000000000001ull), 0x7FF0000000000000ull, 0},
    };
    for (const LnCopy& c : kCopies)
    {
        if (!vptest::canRun(c.cls))
            continue;
        for (const Row& r : rows)
        {
            // No row expects 1.0, so a kernel that writes nothing fails the comparison.
            double y = 1.0;
            float y32 = 1.0f;
            EXPECT_EQ(c.f64(&r.in, &y, 1), r.code) << c.cls << " " << r.in;
            EXPECT_EQ(bitsOfD(y), r.out) << c.cls << " " << r.in;
            EXPECT_EQ(c.f32(&r.in, &y32, 1), r.code) << c.cls << " " << r.in;
            EXPECT_EQ(bitsOf(y32), bitsOf(static_cast<float>(doubleOf(r.out)))) << c.cls << " " << r.in;
        }
        double y;
        // The temporary vector lives until the end of the full expression, so its data outlasts
        // the call.
        c.f64(std::vector<double>{10.0}.data(), &y, 1);
        EXPECT_NEAR(y, 2.302585092994045, 5e-16);
        // Pins the host's own narrowing of the default NaN, on which the expected float bits above
        // depend.
        EXPECT_EQ(bitsOf(static_cast<float>(doubleOf(0xFFF8000000000000ull))), 0xFFC00000u);

        // The first zero or negative element decides, across the pair boundaries.
        const std::vector<double> a = {2, 0, -1}, b = {2, -1, 0}, d = {-1, 2, 2, 0};
        double out[4];
        float out32[4];
        EXPECT_EQ(c.f64(a.data(), out, 3), 2);
        EXPECT_EQ(c.f64(b.data(), out, 3), 4);
        EXPECT_EQ(c.f64(d.data(), out, 4), 4);
        EXPECT_EQ(modelCode(d, 4), 4);
        // Checks the output of the last f64 call, the one on d, so no other call may come between.
        // The warning does not stop the later elements from being computed.
        EXPECT_TRUE(std::isnan(out[0]) && out[1] == out[2] && out[3] == -inf);
        EXPECT_EQ(c.f32(d.data(), out32, 4), 4);
        EXPECT_TRUE(std::isnan(out32[0]) && out32[1] == 0.693147180559945f && out32[3] == -INFINITY);
        // Count 0 writes nothing.
        out[0] = 7;
        EXPECT_EQ(c.f64(a.data(), out, 0), 0);
        EXPECT_EQ(out[0], 7);
    }
}
} // namespace
} // namespace KQ_UNITY_ID

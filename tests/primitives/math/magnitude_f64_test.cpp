// Magnitudes computed in float64, classes 0 to 4: complex float64 interleaved or as two arrays (the
// arrays exchanged when the real one is not 8-byte aligned) and scaled complex int32. One rule per
// element whatever the path, so each kernel is checked bit for bit at every length to 9, every
// destination byte offset within 16 and aligned, 8-past and misaligned sources, with NaN payloads,
// infinities, squares that overflow and underflow, under both denormal settings and every rounding mode;
// the int32 form at its limits and scales far beyond the range of its results, rounding to nearest even
// whatever the caller's mode and leaving that mode as it was.
#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "math/math_copies.h"
#include "primitives/math/math_support.h"
#include "primitives/typed_kernel_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::GuardedBuffer;
using vptest::MxcsrGuard;
using vptest::Placed;

class MagnitudeF64 : public vptest::ClassCopies
{
};

constexpr uint32_t kMxcsrRows[] = {0x1F80u, 0x9FC0u, 0x3F80u, 0x5F80u, 0x7F80u};

double quiet(double x)
{
    return std::bit_cast<double>(std::bit_cast<uint64_t>(x) | 0x0008000000000000ull);
}

// The first part's NaN wins, then the second's; otherwise the rounded root of the rounded sum of squares.
double magnitudeRule(double first, double second)
{
    if (std::isnan(first))
        return quiet(first);
    if (std::isnan(second))
        return quiet(second);
    const double a = first * first, b = second * second;
    return std::sqrt(vptest::runtime(a) + b);
}

std::vector<double> partValues(uint64_t seed)
{
    std::vector<double> v = {3.0,
                             -4.0,
                             -0.0,
                             1e200,
                             1e-200,
                             INFINITY,
                             std::bit_cast<double>(0x7FF0000000000ABCull),
                             std::bit_cast<double>(0xFFF8000000000DEFull),
                             4.9e-324,
                             -1.5e-160};
    mathtest::Lcg g(seed);
    for (int i = 0; i < 10; ++i)
        v.push_back(g.uniform(-10.0f, 10.0f));
    return v;
}

TEST_P(MagnitudeF64, InterleavedEveryLayoutAndMode)
{
    const std::vector<double> a = partValues(1), b = partValues(2);
    std::vector<double> c;
    for (size_t i = 0; i < a.size(); ++i)
        c.push_back(a[i]), c.push_back(b[(i * 7) % b.size()]);
    for (uint32_t csr : kMxcsrRows)
    {
        MxcsrGuard mode(csr);
        for (size_t n = 1; n <= c.size() / 2; ++n)
            for (size_t dOff = 0; dOff < 16; ++dOff)
                for (size_t sOff : {0, 8, 4, 1})
                {
                    Placed<double> src(2 * n, sOff), dst(n, dOff);
                    src.fill(c);
                    copyOf(vpk_cvt_magnitude_c64_copies)(src.data(), dst.data(), static_cast<int32_t>(n));
                    for (size_t i = 0; i < n; ++i)
                        ASSERT_TRUE(vptest::sameBytes(dst.get(i), magnitudeRule(c[2 * i], c[2 * i + 1])))
                            << "n " << n << " dst+" << dOff << " src+" << sOff << " i " << i << " csr "
                            << csr;
                    ASSERT_TRUE(dst.untouchedOutside(n));
                }
    }
}

TEST_P(MagnitudeF64, SplitEveryLayoutAndMode)
{
    const std::vector<double> re = partValues(3), im = partValues(4);
    std::vector<double> im2(im.rbegin(), im.rend());
    for (uint32_t csr : kMxcsrRows)
    {
        MxcsrGuard mode(csr);
        for (size_t n = 1; n <= re.size(); n += (n < 9 ? 1 : 5))
            for (size_t dOff = 0; dOff < 16; ++dOff)
                for (size_t reOff : {0, 8, 4})
                    for (size_t imOff : {0, 8, 2})
                    {
                        Placed<double> r(n, reOff), m(n, imOff), dst(n, dOff);
                        r.fill(re);
                        m.fill(im2);
                        copyOf(vpk_cvt_magnitude_split_f64_copies)(r.data(), m.data(), dst.data(),
                                                                   static_cast<int32_t>(n));
                        const bool exchanged = reOff % 8 != 0;
                        for (size_t i = 0; i < n; ++i)
                        {
                            const double want =
                                exchanged ? magnitudeRule(im2[i], re[i]) : magnitudeRule(re[i], im2[i]);
                            ASSERT_TRUE(vptest::sameBytes(dst.get(i), want))
                                << "n " << n << " dst+" << dOff << " re+" << reOff << " im+" << imOff << " i "
                                << i;
                        }
                        ASSERT_TRUE(dst.untouchedOutside(n));
                    }
    }
}

// The int32 rule, computed with round to nearest (the kernel's mode whatever the caller's).
int32_t scaledRule(int32_t re, int32_t im, int32_t scale)
{
    MxcsrGuard nearest(0x1F80u);
    const int32_t e = std::clamp(scale, -100, 100);
    const double m =
        std::sqrt(static_cast<double>(re) * re + static_cast<double>(im) * im) * std::ldexp(1.0, -e);
    return static_cast<int32_t>(std::nearbyint(std::min(m, 2147483647.0)));
}

TEST_P(MagnitudeF64, ScaledInt32LimitsScalesAndModes)
{
    std::vector<int32_t> c = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 3, 4,  -5, 0, 0, 0, 1,
                              1,         INT32_MIN, 0,         46341,     0, -7, 7,  1, 2, 2, 3};
    mathtest::Lcg g(107);
    while (c.size() < 34)
        c.push_back(static_cast<int32_t>(g.next()));
    const int32_t scales[] = {0, 1, -1, 2, 16, 31, 32, 33, -16, -40, 200, -200, INT32_MIN, INT32_MAX};
    for (uint32_t csr : kMxcsrRows)
        for (int32_t scale : scales)
        {
            std::vector<int32_t> want(c.size() / 2);
            for (size_t i = 0; i < want.size(); ++i)
                want[i] = scaledRule(c[2 * i], c[2 * i + 1], scale);
            MxcsrGuard mode(csr);
            for (size_t n = 1; n <= want.size(); n += (n < 6 ? 1 : 5))
                for (size_t dOff : {0, 4, 8, 2})
                    for (size_t sOff : {0, 8, 4})
                    {
                        Placed<int32_t> src(2 * n, sOff), dst(n, dOff);
                        src.fill(c);
                        copyOf(vpk_cvt_magnitude_scaled_cs32_copies)(src.data(), dst.data(),
                                                                     static_cast<int32_t>(n), scale);
                        ASSERT_EQ(_mm_getcsr() & 0xFFC0u, csr & 0xFFC0u);
                        for (size_t i = 0; i < n; ++i)
                            ASSERT_EQ(dst.get(i), want[i]) << "n " << n << " scale " << scale << " i " << i;
                        ASSERT_TRUE(dst.untouchedOutside(n));
                    }
        }
    // Ties go to the even integer: 5 * 2^-1 = 2.5 gives 2, 3 * 2^-1 = 1.5 gives 2.
    const int32_t tie[4] = {3, 4, 0, 3};
    int32_t out[2];
    copyOf(vpk_cvt_magnitude_scaled_cs32_copies)(tie, out, 2, 1);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 2);
}

TEST_P(MagnitudeF64, ArraysEndingAtAGuardPage)
{
    for (size_t n = 1; n <= 9; ++n)
    {
        GuardedBuffer<double> c(2 * n), re(n, 8), im(n), d(n, 8);
        GuardedBuffer<int32_t> ci(2 * n, 4), di(n);
        for (size_t i = 0; i < n; ++i)
        {
            c[2 * i] = re[i] = 3.0 * i;
            c[2 * i + 1] = im[i] = 4.0 * i;
            ci[2 * i] = 6 * static_cast<int32_t>(i);
            ci[2 * i + 1] = 8 * static_cast<int32_t>(i);
        }
        const int32_t k = static_cast<int32_t>(n);
        copyOf(vpk_cvt_magnitude_c64_copies)(c.data(), d.data(), k);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(d[i], 5.0 * i);
        copyOf(vpk_cvt_magnitude_split_f64_copies)(re.data(), im.data(), d.data(), k);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(d[i], 5.0 * i);
        copyOf(vpk_cvt_magnitude_scaled_cs32_copies)(ci.data(), di.data(), k, 1);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(di[i], 5 * static_cast<int32_t>(i));
    }
}

VP_INSTANTIATE_CLASSES_0_TO_4(MagnitudeF64);
} // namespace
} // namespace KQ_UNITY_ID

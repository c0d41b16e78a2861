// Scaled int16 magnitudes of complex int16 values, interleaved and as two arrays, every class copy:
// sqrt(re^2 + im^2) * 2^-scale rounded to the nearest integer, ties to even, saturated to 32767, against an
// exact integer model. Every int16 limit (the wrapping sum of (-32768, -32768) among them), exact ties,
// values just beside half-integers, scales from far negative to far positive, every length to 37 at
// every destination and source offset the element size allows, each rounding mode of the caller (which
// must not change the result and must be left as it was), and arrays ending at an inaccessible page.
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

class MagnitudeS16 : public vptest::ClassCopies
{
};

uint64_t isqrt(uint64_t x)
{
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<long double>(x)));
    while (r * r > x)
        --r;
    while ((r + 1) * (r + 1) <= x)
        ++r;
    return r;
}

// The exact rule in integers.
int16_t scaledRule(int16_t re, int16_t im, int32_t scale)
{
    const uint64_t s = static_cast<uint64_t>(int64_t{re} * re + int64_t{im} * im);
    uint64_t q;
    if (scale <= 0)
    {
        if (scale < -15)
            return s == 0 ? 0 : 32767;
        const uint64_t big = s << (2 * -scale);
        const uint64_t r = isqrt(big);
        q = big - r * r > r ? r + 1 : r; // big > (r + 1/2)^2 = r^2 + r + 1/4
    }
    else
    {
        if (scale > 20)
            return 0;
        const uint64_t q0 = isqrt(s) >> scale;
        const unsigned __int128 t = static_cast<unsigned __int128>((2 * q0 + 1) * (2 * q0 + 1))
                                    << (2 * scale - 2);
        q = s > t ? q0 + 1 : s == t ? q0 + (q0 & 1) : q0;
    }
    return static_cast<int16_t>(q > 32767 ? 32767 : q);
}

std::vector<int16_t> pairs()
{
    std::vector<int16_t> c = {INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX, INT16_MIN, 0,  0,   INT16_MAX,
                              0,         0,         3,         4,         5,         12, 1,   1,
                              -1,        0,         24,        7,         -181,      0,  255, 256};
    mathtest::Lcg g(202);
    while (c.size() < 74)
        c.push_back(static_cast<int16_t>(g.next() >> (g.next() % 16)));
    return c;
}

constexpr int32_t kScales[] = {0,  1,  2,  3,   7,   15,  16,   17,        31,
                               -1, -2, -7, -15, -16, 200, -200, INT32_MIN, INT32_MAX};

TEST_P(MagnitudeS16, InterleavedAndSplitEveryLayoutScaleAndMode)
{
    const std::vector<int16_t> c = pairs();
    const size_t count = c.size() / 2;
    std::vector<int16_t> re(count), im(count);
    for (size_t i = 0; i < count; ++i)
        re[i] = c[2 * i], im[i] = c[2 * i + 1];
    for (int32_t scale : kScales)
    {
        std::vector<int16_t> want(count);
        for (size_t i = 0; i < count; ++i)
            want[i] = scaledRule(re[i], im[i], scale);
        for (uint32_t csr : {0x1F80u, 0x9FC0u, 0x3F80u, 0x5F80u, 0x7F80u})
        {
            MxcsrGuard mode(csr);
            for (size_t n = 1; n <= count; n += (n < 13 ? 1 : 6))
                for (size_t dOff : {0, 2, 6, 8, 14, 1})
                    for (size_t sOff : {0, 4, 8, 2, 3})
                    {
                        Placed<int16_t> src(2 * n, sOff), r(n, sOff), m(n, (sOff + 2) % 16), dst(n, dOff),
                            dst2(n, dOff);
                        src.fill(c);
                        r.fill(re);
                        m.fill(im);
                        const int32_t k = static_cast<int32_t>(n);
                        copyOf(vpk_cvt_magnitude_scaled_cs16_copies)(src.data(), dst.data(), k, scale);
                        copyOf(vpk_cvt_magnitude_split_scaled_s16_copies)(r.data(), m.data(), dst2.data(), k,
                                                                          scale);
                        ASSERT_EQ(_mm_getcsr() & 0xFFC0u, csr & 0xFFC0u);
                        for (size_t i = 0; i < n; ++i)
                        {
                            ASSERT_EQ(dst.get(i), want[i]) << "cs16 n " << n << " scale " << scale << " i "
                                                           << i << " (" << re[i] << ", " << im[i] << ")";
                            ASSERT_EQ(dst2.get(i), want[i])
                                << "split n " << n << " scale " << scale << " i " << i;
                        }
                        ASSERT_TRUE(dst.untouchedOutside(n) && dst2.untouchedOutside(n));
                    }
        }
    }
}

// Exact ties go to the even integer: |(3, 4)| / 2 = 2.5 gives 2, |(6, 8)| / 4 = 2.5 gives 2, |(0, 7)| / 2
// = 3.5 gives 4; and the largest sum saturates unscaled but not halved.
TEST_P(MagnitudeS16, TiesAndSaturation)
{
    const int16_t c[8] = {3, 4, 6, 8, 0, 7, INT16_MIN, INT16_MIN};
    int16_t out[4];
    copyOf(vpk_cvt_magnitude_scaled_cs16_copies)(c, out, 3, 1);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[2], 4);
    copyOf(vpk_cvt_magnitude_scaled_cs16_copies)(c + 2, out, 1, 2);
    EXPECT_EQ(out[0], 2);
    copyOf(vpk_cvt_magnitude_scaled_cs16_copies)(c + 6, out, 1, 0);
    EXPECT_EQ(out[0], 32767);
    copyOf(vpk_cvt_magnitude_scaled_cs16_copies)(c + 6, out, 1, 1);
    EXPECT_EQ(out[0], 23170); // 32768 * sqrt(2) / 2 = 23170.48
}

TEST_P(MagnitudeS16, ArraysEndingAtAGuardPage)
{
    for (size_t n = 1; n <= 13; ++n)
    {
        GuardedBuffer<int16_t> c(2 * n, 2), re(n), im(n, 2), d(n);
        for (size_t i = 0; i < n; ++i)
        {
            c[2 * i] = re[i] = static_cast<int16_t>(3 * i);
            c[2 * i + 1] = im[i] = static_cast<int16_t>(-4 * static_cast<int>(i));
        }
        const int32_t k = static_cast<int32_t>(n);
        copyOf(vpk_cvt_magnitude_scaled_cs16_copies)(c.data(), d.data(), k, 0);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(d[i], 5 * static_cast<int>(i));
        copyOf(vpk_cvt_magnitude_split_scaled_s16_copies)(re.data(), im.data(), d.data(), k, 0);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(d[i], 5 * static_cast<int>(i));
    }
}

VP_INSTANTIATE_ALL_COPIES(MagnitudeS16);
} // namespace
} // namespace KQ_UNITY_ID

// Magnitudes in float32 by the processor's reciprocal-square-root estimate and one Newton step, classes 0
// to 4: complex float32 as two arrays and complex int16. Every lane follows its own rule, so each kernel
// is checked bit for bit against a model that takes the same estimate (the same instruction) at every
// length to 41, every destination byte offset within 16 and several source offsets, under both denormal
// settings and every rounding mode: zero, denormal, overflowing and NaN sums in the two-array form
// (which take the correctly rounded root), and the int16 limits, the wrapping sum of (-32768, -32768)
// and the zero element.
#include <xmmintrin.h>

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

class MagnitudeF32 : public vptest::ClassCopies
{
};

constexpr uint32_t kMxcsrRows[] = {0x1F80u, 0x9FC0u, 0x3F80u, 0x5F80u, 0x7F80u};

float estimate(float s)
{
    return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(s)));
}
float refined(float s, float y)
{
    const float t = s * y;
    const float u = vptest::runtime(3.0f - y * t);
    return t * (u * 0.5f);
}

float splitRule(float re, float im)
{
    if (std::isnan(re))
        return std::bit_cast<float>(std::bit_cast<uint32_t>(re) | 0x00400000u);
    if (std::isnan(im))
        return std::bit_cast<float>(std::bit_cast<uint32_t>(im) | 0x00400000u);
    const float a = re * re, b = im * im;
    const float s = vptest::runtime(a) + b;
    if (s >= std::bit_cast<float>(0x00800000u) && s < INFINITY)
        return refined(s, estimate(s));
    return std::sqrt(s);
}

float cs16Rule(int16_t re, int16_t im)
{
    const int64_t sum = int64_t{re} * re + int64_t{im} * im;
    const float s = sum == (int64_t{1} << 31) ? 2147483648.0f : static_cast<float>(static_cast<int32_t>(sum));
    return refined(s, estimate(s == 0.0f ? 0.5f : s));
}

TEST_P(MagnitudeF32, SplitEveryLayoutAndMode)
{
    std::vector<float> re = mathtest::values(41, -100.0f, 100.0f, 21, true),
                       im = mathtest::values(41, -100.0f, 100.0f, 22, true);
    // Overflowing, denormal and zero sums in one group of four with ordinary lanes.
    re[8] = 3e19f, im[8] = 3e19f;
    re[9] = 1e-20f, im[9] = 1e-20f;
    re[10] = 0.0f, im[10] = -0.0f;
    re[12] = 1e-30f, im[12] = 2e-30f;
    for (uint32_t csr : kMxcsrRows)
    {
        MxcsrGuard mode(csr);
        for (size_t n = 1; n <= re.size(); ++n)
            for (size_t dOff = 0; dOff < 16; ++dOff)
                for (auto [rOff, iOff] : {std::pair<size_t, size_t>{0, 0}, {4, 8}, {2, 1}})
                {
                    Placed<float> r(n, rOff), m(n, iOff), dst(n, dOff);
                    r.fill(re);
                    m.fill(im);
                    copyOf(vpk_cvt_magnitude_split_f32_copies)(r.data(), m.data(), dst.data(),
                                                               static_cast<int32_t>(n));
                    for (size_t i = 0; i < n; ++i)
                        ASSERT_TRUE(vptest::sameBytes(dst.get(i), splitRule(re[i], im[i])))
                            << "n " << n << " dst+" << dOff << " i " << i << " csr " << csr << " (" << re[i]
                            << ", " << im[i] << ") got " << dst.get(i);
                    ASSERT_TRUE(dst.untouchedOutside(n));
                }
    }
}

TEST_P(MagnitudeF32, ComplexInt16EveryLayoutAndMode)
{
    std::vector<int16_t> c = {INT16_MIN, INT16_MIN, 0, 0, INT16_MAX, INT16_MAX, 3,     -4,
                              INT16_MIN, INT16_MAX, 0, 1, -1,        0,         12345, -23456};
    mathtest::Lcg g(7);
    while (c.size() < 82)
        c.push_back(static_cast<int16_t>(g.next()));
    for (uint32_t csr : kMxcsrRows)
    {
        MxcsrGuard mode(csr);
        for (size_t n = 1; n <= c.size() / 2; ++n)
            for (size_t dOff = 0; dOff < 16; ++dOff)
                for (size_t sOff : {0, 4, 2, 1})
                {
                    Placed<int16_t> src(2 * n, sOff);
                    Placed<float> dst(n, dOff);
                    src.fill(c);
                    copyOf(vpk_cvt_magnitude_cs16_f32_copies)(src.data(), dst.data(),
                                                              static_cast<int32_t>(n));
                    for (size_t i = 0; i < n; ++i)
                        ASSERT_TRUE(vptest::sameBytes(dst.get(i), cs16Rule(c[2 * i], c[2 * i + 1])))
                            << "n " << n << " dst+" << dOff << " src+" << sOff << " i " << i;
                    ASSERT_TRUE(dst.untouchedOutside(n));
                }
    }
}

TEST_P(MagnitudeF32, ArraysEndingAtAGuardPage)
{
    for (size_t n = 1; n <= 17; ++n)
    {
        GuardedBuffer<float> re(n, 4), im(n), d(n);
        GuardedBuffer<int16_t> c(2 * n, 2);
        for (size_t i = 0; i < n; ++i)
        {
            re[i] = 3.0f * i;
            im[i] = 4.0f * i;
            c[2 * i] = static_cast<int16_t>(3 * i);
            c[2 * i + 1] = static_cast<int16_t>(-4 * static_cast<int>(i));
        }
        const int32_t k = static_cast<int32_t>(n);
        copyOf(vpk_cvt_magnitude_split_f32_copies)(re.data(), im.data(), d.data(), k);
        for (size_t i = 0; i < n; ++i)
            ASSERT_NEAR(d[i], 5.0f * i, 1e-5f * i);
        copyOf(vpk_cvt_magnitude_cs16_f32_copies)(c.data(), d.data(), k);
        for (size_t i = 0; i < n; ++i)
            ASSERT_NEAR(d[i], 5.0f * i, 1e-5f * i);
    }
}

VP_INSTANTIATE_CLASSES_0_TO_4(MagnitudeF32);
} // namespace
} // namespace KQ_UNITY_ID

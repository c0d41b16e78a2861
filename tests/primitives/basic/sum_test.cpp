// Sum: the order of additions is part of the result. Classes 0 to 4 share one scheme per hint, class 5
// has its own; each is checked bit for bit against a scalar model, across the block boundaries.
#include <cmath>
#include <limits>

#include "primitives/basic/sum_model.h"
#include "primitives/basic/stats_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::bitsOf;
using vptest::modelBlockStep;
using vptest::PlacedFloats;

// ---- classes 0 to 4 ----------------------------------------------------------------------------------
double modelBlocked(const std::vector<float>& x, uintptr_t address)
{
    // The head is added in float64 until the address is less than 4 bytes past a 16-byte boundary:
    // offset 4 gives three head elements, 12 gives one, 2 gives none. After that each block is
    // summed in float32 and only its two partials reach float64.
    double d0 = 0, d1 = 0;
    size_t i = 0, n = x.size();
    for (; i < n && (address + 4 * i) % 16 >= 4; ++i)
        d0 += x[i];
    if (i == n)
        return d0 + d1;
    float partial[2];
    for (; n - i >= 32768;)
    {
        modelBlockStep(x, i, 32768, partial);
        d0 += partial[0];
        d1 += partial[1];
    }
    // Takes the 0 to 32767 elements left. With 32771 elements at offset 4, three go to the head
    // and 32768 to the loop, so m is 0 here and both partials are zero.
    modelBlockStep(x, i, n - i, partial);
    d0 += partial[0];
    d1 += partial[1];
    return d0 + d1;
}

// Needs at least one element, as x[0] is read unchecked when the address is not a multiple of 8.
// The tail goes into the lanes before they are folded, unlike in modelFloat64Avx.
double modelFloat64(const std::vector<float>& x, uintptr_t address)
{
    double a[8] = {};
    size_t i = 0, n = x.size();
    if (address % 8 != 0)
    {
        a[0] += x[0];
        if (n == 1)
            return a[0];
        i = 1;
    }
    if (n - i >= 8)
    {
        for (; n - i >= 8; i += 8)
            for (int k = 0; k < 8; ++k)
                a[k] += x[i + k];
        for (int k = 0; k < 4; ++k)
            a[k] += a[k + 4];
    }
    if (n - i >= 4)
    {
        for (int k = 0; k < 4; ++k)
            a[k] += x[i + k];
        i += 4;
    }
    if (n - i >= 2)
    {
        a[0] += x[i];
        a[1] += x[i + 1];
        i += 2;
    }
    if (n - i == 1)
        a[0] += x[i];
    return (a[0] + a[2]) + (a[1] + a[3]);
}

// ---- class 5 -----------------------------------------------------------------------------------------
double modelFloat64Avx(const std::vector<float>& x, uintptr_t address)
{
    const size_t n = x.size();
    // Elements up to the next 32-byte boundary: offset 20 gives (32 - 20) / 4 = 3, so 11 elements
    // are the fewest that reach the lanes, while 10 are added in order.
    const size_t h = address % 32 == 0 ? 0 : (32 - address % 32) / 4;
    double s = 0;
    // Whole floats cannot reach the boundary from an address that is not a multiple of 4, so h is
    // unused then.
    if (address % 4 != 0 || n < h + 8)
    {
        for (size_t i = 0; i < n; ++i)
            s += x[i];
        return s;
    }
    for (size_t i = 0; i < h; ++i)
        s += x[i];
    // The head sum seeds lane 0, so it takes part in the fold instead of being added at the end.
    double a[4] = {s, 0, 0, 0}, b[4] = {};
    size_t i = h;
    for (; n - i >= 8; i += 8)
        for (int k = 0; k < 4; ++k)
        {
            a[k] += x[i + k];
            b[k] += x[i + 4 + k];
        }
    double c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = a[k] + b[k];
    double total = (c[0] + c[2]) + (c[1] + c[3]);
    // Up to seven elements are left; they join the folded total one by one, not the lanes.
    for (; i < n; ++i)
        total += x[i];
    return total;
}

// r elements (at most 8192) into 8-lane accumulators; lanes k and k + 4 go to D[k] in float64.
void modelBlockAvx(const std::vector<float>& x, size_t& i, size_t r, double d[4])
{
    // The float32 lanes restart at zero on each call, while d carries the float64 totals from
    // block to block.
    float b[4][8] = {};
    size_t groups = r / 32;
    for (; groups > 0; --groups, i += 32)
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 8; ++j)
                b[k][j] += x[i + 8 * k + j];
    float p[8], q[8], s[8];
    for (int j = 0; j < 8; ++j)
    {
        p[j] = b[0][j] + b[2][j];
        q[j] = b[1][j] + b[3][j];
    }
    if (r & 16)
    {
        for (int j = 0; j < 8; ++j)
        {
            p[j] += x[i + j];
            q[j] += x[i + 8 + j];
        }
        i += 16;
    }
    for (int j = 0; j < 8; ++j)
        s[j] = p[j] + q[j];
    // The low bits of r tell which widths remain: r = 39 is one group of 32, then 4, 2 and 1, each
    // added from lane 0 up.
    for (size_t width : {8, 4, 2, 1})
        if (r & width)
        {
            for (size_t j = 0; j < width; ++j)
                s[j] += x[i + j];
            i += width;
        }
    // Both lanes are widened before they are added, so joining them involves no float32 rounding.
    for (int k = 0; k < 4; ++k)
        d[k] += static_cast<double>(s[k]) + static_cast<double>(s[k + 4]);
}

double modelBlockedAvx(const std::vector<float>& x, uintptr_t address)
{
    if (address % 4 != 0)
        return modelFloat64Avx(x, address);
    double d[4] = {};
    size_t i = 0, n = x.size();
    if (address % 32 != 0)
    {
        // The minimum keeps the head inside short arrays: offset 4 asks for 7 elements, but with n
        // = 3 the loop stops at 3.
        const size_t h = std::min<size_t>(8 - (address % 32) / 4, n);
        // Unlike in modelBlocked, the head is summed in float32 and widened once afterwards.
        float head = 0;
        for (; i < h; ++i)
            head += x[i];
        d[0] = head;
    }
    while (n - i >= 8192)
        modelBlockAvx(x, i, 8192, d);
    modelBlockAvx(x, i, n - i, d);
    // Neighbours are paired here, whereas the float64 schemes add lanes 0 and 2, and 1 and 3,
    // first.
    return (d[0] + d[1]) + (d[2] + d[3]);
}

// Small values among large ones that cancel in pairs: the result is small, so rounding anywhere in the
// float64 part shows after the final rounding to float32.
std::vector<float> cancellingValues(size_t n, uint32_t seed)
{
    std::vector<float> v = vptest::mixedValues(n, seed);
    std::mt19937 gen(seed);
    for (size_t i = 0; i < n; i += 5)
    {
        // The factor 1 + k / 1024 is exact in float32. Exponents 20 to 49 put big between 2^20 and
        // 2^50, far above the magnitudes of mixedValues, which are at most 64.
        const float big =
            std::ldexp(1.0f + static_cast<float>(gen() % 1024) / 1024.0f, 20 + static_cast<int>(gen() % 30));
        v[i] = big;
        v[(i * 7 + 3) % n] = -big;
    }
    return v;
}

// Any hint other than 1 means the float64 scheme. The cast here is the one rounding of the float64
// total to float32.
float modelSum(int cls, const std::vector<float>& x, uintptr_t address, int32_t hint)
{
    if (cls == 5)
        return static_cast<float>(hint == 1 ? modelBlockedAvx(x, address) : modelFloat64Avx(x, address));
    return static_cast<float>(hint == 1 ? modelBlocked(x, address) : modelFloat64(x, address));
}

class StatsSum : public vptest::PerClass
{
};

// These sums are exact in float32, so the order of additions cannot matter and one expected value
// serves both hints.
TEST_P(StatsSum, SmallExamplesWithEitherHint)
{
    const float one[1] = {-3.25f}, three[3] = {1, 2, 3};
    for (int32_t hint : {1, 0})
    {
        float s = 0;
        ASSERT_EQ(vp_sum_f32(one, 1, &s, hint), VP_OK);
        EXPECT_EQ(s, -3.25f);
        ASSERT_EQ(vp_sum_f32(three, 3, &s, hint), VP_OK);
        EXPECT_EQ(s, 6.0f);
    }
}

// Elements 16 and 32 share a float32 lane with 2^24 under hint 1 and each is lost; float64 keeps them.
TEST_P(StatsSum, HintSelectsTheScheme)
{
    // Offset 0 leaves no head, which would move the elements to other lanes.
    PlacedFloats x(33, 0);
    x.fill(std::vector<float>(33, 0.0f));
    // 2^24 + 1 lies halfway between two floats and rounds back to 2^24, both times. In float64 the
    // ones add up to 2^24 + 2, which float32 can hold.
    x.set(0, 16777216.0f);
    x.set(16, 1.0f);
    x.set(32, 1.0f);
    float s = 0;
    ASSERT_EQ(vp_sum_f32(x.data(), 33, &s, 1), VP_OK);
    EXPECT_EQ(s, 16777216.0f);
    for (int32_t hint : {0, 2, -1})
    {
        ASSERT_EQ(vp_sum_f32(x.data(), 33, &s, hint), VP_OK);
        EXPECT_EQ(s, 16777218.0f) << "hint " << hint;
    }
}

TEST_P(StatsSum, SpecialValues)
{
    const float inf = vptest::runtime(std::numeric_limits<float>::infinity());
    const float withNan[4] = {1, vptest::runtime(std::numeric_limits<float>::quiet_NaN()), 2, 3};
    const float bothInf[5] = {inf, 1, 2, -inf, 4};
    for (int32_t hint : {1, 0})
    {
        float s = 0;
        ASSERT_EQ(vp_sum_f32(withNan, 4, &s, hint), VP_OK);
        EXPECT_TRUE(std::isnan(s));
        // The opposite infinities meet at the latest when the lanes are folded, and their sum is
        // NaN in any order.
        ASSERT_EQ(vp_sum_f32(bothInf, 5, &s, hint), VP_OK);
        EXPECT_TRUE(std::isnan(s));
    }
}

TEST_P(StatsSum, MatchesSchemeModelAcrossBlockBoundaries)
{
    // Counts sit on and beside the group and block sizes 8, 16, 32, 8192 and 32768. At offset 0,
    // 98331 is three blocks of 32768 plus 27, which is 16 + 8 + 2 + 1.
    const size_t counts[] = {1,    2,     3,     7,     8,     9,     15,    16,    17,    31,   32,   33,
                             47,   63,    64,    65,    100,   1023,  1024,  1025,  8191,  8192, 8193, 8199,
                             8231, 16384, 16393, 32767, 32768, 32769, 32771, 65536, 65537, 98331};
    for (size_t n : counts)
        for (bool cancelling : {false, true})
        {
            const std::vector<float> v = cancelling ? cancellingValues(n, static_cast<uint32_t>(n))
                                                    : vptest::mixedValues(n, static_cast<uint32_t>(n));
            // Offsets 20 and 28 equal 4 and 12 modulo 16 but differ modulo 32, which changes the
            // class 5 head; 2 is not a multiple of 4.
            for (size_t offset : {0, 2, 4, 8, 12, 16, 20, 28})
            {
                PlacedFloats x(n, offset);
                x.fill(v);
                for (int32_t hint : {1, 0})
                {
                    float s = 0;
                    ASSERT_EQ(vp_sum_f32(x.data(), static_cast<int32_t>(n), &s, hint), VP_OK);
                    // The offset can stand in for the address because PlacedFloats starts from a
                    // 64-byte boundary and the models use the address only modulo 4, 8, 16 and 32.
                    ASSERT_EQ(bitsOf(s), bitsOf(modelSum(cls(), x.values(), offset, hint)))
                        << "n " << n << " offset " << offset << " hint " << hint << " cancelling "
                        << cancelling;
                }
            }
        }
}

TEST_P(StatsSum, ReadsNothingPastTheEnd)
{
    for (int32_t n = 1; n <= 40; ++n)
    {
        vptest::GuardedBuffer<float> x(static_cast<size_t>(n));
        vptest::GuardedBuffer<unsigned char> odd(static_cast<size_t>(n) * 4,
                                                 2); // starts 2 bytes past a float
        for (int32_t i = 0; i < n; ++i)
            x[i] = 1.0f;
        // Zero bytes read as 0.0f at any alignment, so no float has to be stored at the odd
        // address.
        std::memset(odd.data(), 0, odd.size());
        for (int32_t hint : {1, 0})
        {
            float s = 0;
            ASSERT_EQ(vp_sum_f32(x.data(), n, &s, hint), VP_OK);
            EXPECT_EQ(s, static_cast<float>(n));
            ASSERT_EQ(vp_sum_f32(reinterpret_cast<const float*>(odd.data()), n, &s, hint), VP_OK);
            EXPECT_EQ(s, 0.0f);
        }
    }
}

TEST_P(StatsSum, ArgumentErrorsWriteNothing)
{
    const float x[2] = {1, 2};
    float s = 7;
    EXPECT_EQ(vp_sum_f32(x, 0, &s, 1), VP_ERR_SIZE);
    EXPECT_EQ(vp_sum_f32(x, -1, &s, 0), VP_ERR_SIZE);
    // With both arguments bad, the null pointer is reported before the size.
    EXPECT_EQ(vp_sum_f32(nullptr, 0, &s, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_sum_f32(x, 2, nullptr, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(s, 7.0f);
}

VP_INSTANTIATE_PER_CLASS(StatsSum);
} // namespace
} // namespace KQ_UNITY_ID

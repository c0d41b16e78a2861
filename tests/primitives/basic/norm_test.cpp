// L2 norm: the sum of squares runs in a fixed pattern of eight float32 lanes, so its rounding is defined
// and every class gives the same bits.
#include <cmath>
#include <limits>

#include "primitives/basic/stats_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::bitsOf;
using vptest::PlacedFloats;

// Lane model of the sum of squares: a head of h squares up to the 16-byte boundary (only when more than h
// elements are given), lanes A and B over blocks of 8, a tail of 4/2/1, then (L1 + L3) + (L0 + L2).
float modelNorm(const std::vector<float>& x, uintptr_t address)
{
    float a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
    size_t i = 0, n = x.size();
    const auto sq = [&](size_t k) { return x[k] * x[k]; };
    if (address % 4 == 0 && address % 16 != 0)
    {
        const size_t h = (16 - address % 16) / 4;
        if (n > h)
        {
            if (h >= 2)
            {
                a[0] += sq(0);
                a[1] += sq(1);
                if (h == 3)
                    a[0] += sq(2);
            }
            else
            {
                a[0] += sq(0);
            }
            i = h;
        }
    }
    for (; n - i >= 8; i += 8)
        for (int k = 0; k < 4; ++k)
        {
            a[k] += sq(i + k);
            b[k] += sq(i + 4 + k);
        }
    if (n - i >= 4)
    {
        for (int k = 0; k < 4; ++k)
            a[k] += sq(i + k);
        i += 4;
    }
    if (n - i >= 2)
    {
        a[0] += sq(i);
        a[1] += sq(i + 1);
        i += 2;
    }
    if (n - i == 1)
        a[0] += sq(i);
    float l[4];
    for (int k = 0; k < 4; ++k)
        l[k] = a[k] + b[k];
    return std::sqrt((l[1] + l[3]) + (l[0] + l[2]));
}

class StatsNormL2 : public vptest::PerClass
{
};

TEST_P(StatsNormL2, WorkedExamples)
{
    struct Row
    {
        std::vector<float> x;
        float norm;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Row rows[] = {
        {{3, 4}, 5},
        {{-2}, 2},
        {{0}, 0},
        {{1, vptest::runtime(inf), 2}, inf},
        {{18446744073709551616.0f}, inf}, // 2^64: the square overflows although the norm would fit
    };
    for (const Row& r : rows)
    {
        float norm = -1;
        ASSERT_EQ(vp_norm_l2_f32(r.x.data(), static_cast<int32_t>(r.x.size()), &norm), VP_OK);
        EXPECT_EQ(bitsOf(norm), bitsOf(r.norm)) << r.x[0];
    }
    const float nanRow[] = {1, vptest::runtime(std::numeric_limits<float>::quiet_NaN()), inf};
    float norm = 0;
    ASSERT_EQ(vp_norm_l2_f32(nanRow, 3, &norm), VP_OK);
    EXPECT_TRUE(std::isnan(norm));
}

// 2^24 + 6 in the lane pattern gives the float32 just above 4096; one running float32 sum would give 4096.
TEST_P(StatsNormL2, LanePatternFixesRoundingAtEveryAlignment)
{
    for (size_t offset : {0, 4, 8, 12})
    {
        PlacedFloats x(9, offset);
        x.fill({4096, 1, 1, 1, 1, 1, 1, 1, 1});
        float norm = 0;
        ASSERT_EQ(vp_norm_l2_f32(x.data(), 9, &norm), VP_OK);
        EXPECT_EQ(norm, 4096.00048828125f) << "offset " << offset;
    }
}

TEST_P(StatsNormL2, MatchesLaneModelForEveryCountAndAlignment)
{
    for (size_t offset : {0, 2, 4, 8, 12})
        for (size_t n = 1; n <= 70; ++n)
        {
            PlacedFloats x(n, offset);
            x.fill(vptest::mixedValues(n, static_cast<uint32_t>(n * 16 + offset)));
            float norm = 0;
            ASSERT_EQ(vp_norm_l2_f32(x.data(), static_cast<int32_t>(n), &norm), VP_OK);
            ASSERT_EQ(bitsOf(norm), bitsOf(modelNorm(x.values(), offset)))
                << "n " << n << " offset " << offset;
        }
}

// Arrays ending at an inaccessible page: no element past the last is read, whatever the alignment.
TEST_P(StatsNormL2, ReadsNothingPastTheEnd)
{
    for (int32_t n = 1; n <= 40; ++n)
    {
        vptest::GuardedBuffer<float> aligned(static_cast<size_t>(n));
        vptest::GuardedBuffer<unsigned char> odd(static_cast<size_t>(n) * 4,
                                                 2); // starts 2 bytes past a float
        for (int32_t i = 0; i < n; ++i)
            aligned[i] = 1.0f;
        std::memset(odd.data(), 0, odd.size());
        float norm = 0;
        ASSERT_EQ(vp_norm_l2_f32(aligned.data(), n, &norm), VP_OK);
        EXPECT_EQ(norm, std::sqrt(static_cast<float>(n)));
        ASSERT_EQ(vp_norm_l2_f32(reinterpret_cast<const float*>(odd.data()), n, &norm), VP_OK);
        EXPECT_EQ(norm, 0.0f);
    }
}

TEST_P(StatsNormL2, ArgumentErrorsWriteNothing)
{
    const float x[2] = {3, 4};
    float norm = 7;
    EXPECT_EQ(vp_norm_l2_f32(x, 0, &norm), VP_ERR_SIZE);
    EXPECT_EQ(vp_norm_l2_f32(x, -1, &norm), VP_ERR_SIZE);
    EXPECT_EQ(vp_norm_l2_f32(nullptr, 0, &norm), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_norm_l2_f32(x, 0, nullptr), VP_ERR_NULL_PTR);
    EXPECT_EQ(norm, 7.0f);
}

VP_INSTANTIATE_PER_CLASS(StatsNormL2);
} // namespace
} // namespace KQ_UNITY_ID

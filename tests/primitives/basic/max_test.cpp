// Maximum: the running value survives only when strictly greater than the newcomer, so the order in
// which elements meet the running values decides NaNs and signed zeros. Checked against a lane model.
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

float rule(float running, float newcomer)
{
    return running > newcomer ? running : newcomer;
}

struct Lanes
{
    float v[4];
};

Lanes laneMax(Lanes r, const std::vector<float>& x, size_t i)
{
    for (int k = 0; k < 4; ++k)
        r.v[k] = rule(r.v[k], x[i + k]);
    return r;
}
// Not symmetric: a holds the running values and b the newcomers, so swapping them changes NaN and
// zero results.
Lanes laneMax(Lanes a, Lanes b)
{
    for (int k = 0; k < 4; ++k)
        a.v[k] = rule(a.v[k], b.v[k]);
    return a;
}
float reduce(Lanes r)
{
    // Lanes 2 and 3 are newcomers to 0 and 1, then the odd pair is the newcomer to the even pair.
    return rule(rule(r.v[0], r.v[2]), rule(r.v[1], r.v[3]));
}

// x must not be empty. Only address modulo 32 matters, so a byte offset can stand in for it.
float modelMax(const std::vector<float>& x, uintptr_t address)
{
    const size_t n = x.size();
    const float first = x[0];
    Lanes r = {{first, first, first, first}};
    size_t i = 0;
    // Captures i by reference, so it carries on from wherever the vector steps stopped.
    const auto tail = [&](float s)
    {
        for (; i < n; ++i)
            s = rule(s, x[i]);
        return s;
    };
    if (address % 4 != 0)
    {
        for (; n - i >= 4; i += 4)
            r = laneMax(r, x, i);
        return tail(reduce(r));
    }
    // Single elements up to a 16-byte boundary meet lane 0 only; the other lanes still hold x[0].
    for (; i < n && (address + 4 * i) % 16 != 0; ++i)
        r.v[0] = rule(r.v[0], x[i]);
    // Reducing here would let x[0] in the other lanes displace a NaN: {1, NaN} at offset 4 must
    // give NaN, not 1.
    if (i == n)
        return r.v[0];
    if ((address + 4 * i) % 32 == 16)
    {
        // Skips the reduction too: {1, NaN, 0} gives 0 at offset 8, but 1 at offset 24, where
        // reduce brings the leading 1 back.
        if (n - i < 4)
            return tail(r.v[0]);
        r = laneMax(r, x, i);
        i += 4;
    }
    if (n - i >= 16)
    {
        // Each accumulator starts from everything seen so far, so r needs no separate merge
        // afterwards.
        Lanes m[4] = {r, r, r, r};
        for (; n - i >= 16; i += 16)
            for (int k = 0; k < 4; ++k)
                m[k] = laneMax(m[k], x, i + 4 * k);
        r = laneMax(laneMax(m[0], m[2]), laneMax(m[1], m[3]));
    }
    // Fewer than 16 elements remain, so this takes at most three groups before the single-element
    // tail.
    for (; n - i >= 4; i += 4)
        r = laneMax(r, x, i);
    return tail(reduce(r));
}

class StatsMax : public vptest::PerClass
{
};

TEST_P(StatsMax, WorkedExamples)
{
    const float nan = vptest::runtime(std::numeric_limits<float>::quiet_NaN());
    struct Row
    {
        std::vector<float> x;
        float max;
    };
    const Row rows[] = {
        {{-7.5f}, -7.5f}, {{-3, -1, -2}, -1}, {{nan, 1}, 1}, {{0.0f, -0.0f}, -0.0f}, {{-0.0f, 0.0f}, 0.0f},
    };
    for (const Row& r : rows)
    {
        float m = 99;
        ASSERT_EQ(vp_max_f32(r.x.data(), static_cast<int32_t>(r.x.size()), &m), VP_OK);
        // Compared as bits because 0.0f == -0.0f would hide a wrong zero.
        EXPECT_EQ(bitsOf(m), bitsOf(r.max)) << r.x[0];
    }
    const float lastNan[2] = {1, nan};
    float m = 0;
    ASSERT_EQ(vp_max_f32(lastNan, 2, &m), VP_OK);
    EXPECT_TRUE(std::isnan(m));
}

// The NaN at 20 replaces the 7 in its lane and is itself replaced when M1 meets M3.
TEST_P(StatsMax, NanForgottenInItsLane)
{
    PlacedFloats x(36, 0);
    x.fill(std::vector<float>(36, 0.0f));
    // With 16 elements per pass, indices 4 and 20 both fall in lane 0 of M1, in the first and
    // second pass.
    x.set(4, 7.0f);
    x.set(20, vptest::runtime(std::numeric_limits<float>::quiet_NaN()));
    float m = 99;
    ASSERT_EQ(vp_max_f32(x.data(), 36, &m), VP_OK);
    EXPECT_EQ(bitsOf(m), bitsOf(0.0f));
}

TEST_P(StatsMax, MatchesOrderModelWithNansAndSignedZeros)
{
    const float nan = vptest::runtime(std::numeric_limits<float>::quiet_NaN());
    // Offset 2 takes the misaligned path; the others cover every float position within 32 bytes.
    for (size_t n = 1; n <= 90; ++n)
        for (size_t offset : {0, 2, 4, 8, 12, 16, 20, 24, 28})
            for (uint32_t variant = 0; variant < 3; ++variant)
            {
                std::vector<float> v = vptest::mixedValues(n, static_cast<uint32_t>(n * 97 + variant));
                // Sprinkle zeros of both signs and NaNs, whose outcome depends on the order.
                for (size_t k = variant; k < n; k += 5 + variant)
                    v[k] = (k & 1) ? -0.0f : 0.0f;
                // Variant 0 stays without this NaN; the index stays below n because variant is at
                // most 2.
                if (variant != 0)
                    v[(n * variant) / 3] = nan;
                // Variant 2 sets every sign bit, leaving only -0.0 as zero and nothing above it.
                for (auto& e : v)
                    e = variant == 2 ? -std::fabs(e) : e;
                PlacedFloats x(n, offset);
                x.fill(v);
                float m = 0;
                ASSERT_EQ(vp_max_f32(x.data(), static_cast<int32_t>(n), &m), VP_OK);
                ASSERT_EQ(bitsOf(m), bitsOf(modelMax(x.values(), offset)))
                    << "n " << n << " offset " << offset << " variant " << variant;
            }
}

TEST_P(StatsMax, ReadsNothingPastTheEnd)
{
    for (int32_t n = 1; n <= 40; ++n)
    {
        vptest::GuardedBuffer<float> x(static_cast<size_t>(n));
        vptest::GuardedBuffer<unsigned char> odd(static_cast<size_t>(n) * 4,
                                                 2); // starts 2 bytes past a float
        for (int32_t i = 0; i < n; ++i)
            x[i] = static_cast<float>(i % 7);
        std::memset(odd.data(), 0, odd.size());
        float m = 1;
        ASSERT_EQ(vp_max_f32(x.data(), n, &m), VP_OK);
        // The values cycle through 0 to 6, so n = 3 gives 2, and from n = 7 on the maximum is 6.
        EXPECT_EQ(m, static_cast<float>(n < 7 ? n - 1 : 6));
        ASSERT_EQ(vp_max_f32(reinterpret_cast<const float*>(odd.data()), n, &m), VP_OK);
        EXPECT_EQ(m, 0.0f);
    }
}

TEST_P(StatsMax, ArgumentErrorsWriteNothing)
{
    const float x[2] = {1, 2};
    float m = 7;
    EXPECT_EQ(vp_max_f32(x, 0, &m), VP_ERR_SIZE);
    EXPECT_EQ(vp_max_f32(x, -1, &m), VP_ERR_SIZE);
    // Both arguments are bad here: the null pointer is reported ahead of the size.
    EXPECT_EQ(vp_max_f32(nullptr, 0, &m), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_max_f32(x, 2, nullptr), VP_ERR_NULL_PTR);
    EXPECT_EQ(m, 7.0f);
}

VP_INSTANTIATE_PER_CLASS(StatsMax);
} // namespace
} // namespace KQ_UNITY_ID

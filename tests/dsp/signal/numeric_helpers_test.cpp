/*
 * Checks the scalar helpers against hand-worked values and the noise generator against the random
 * primitive it draws from. The generator tests redraw the sequence with vp_random_gauss_f32 from
 * an equal seed, mix it by hand, then compare samples and final seed. The seed links one block to
 * the next, so a draw added, dropped or moved shows up in whatever follows.
 */
#include "dsp/signal/noise_generator.h"
#include "dsp/signal/numeric_helpers.h"
#include "signal_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

using namespace kelm::audio;
using kelm::audio::test::channelOf;

namespace
{

TEST(NumericHelpers, PowersOfTwo)
{
    struct Case
    {
        int x, floorLog, next, nearest;
    };
    // A value midway between two powers goes to the lower one: 3 to 2, 6 to 4, 1536 to 1024. 1764
    // is 284 below 2048 but 740 above 1024, so it goes up. Zero and negative inputs give 1 as the
    // next power and 0 as the nearest.
    const Case cases[] = {
        {0, 0, 1, 0},           {1, 0, 1, 1},           {2, 1, 2, 2},           {3, 1, 4, 2},
        {6, 2, 8, 4},           {7, 2, 8, 8},           {1000, 9, 1024, 1024},  {1024, 10, 1024, 1024},
        {1536, 10, 2048, 1024}, {1764, 10, 2048, 2048}, {1920, 10, 2048, 2048}, {-5, 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        if (c.x >= 0)
        {
            EXPECT_EQ(floorLog2(c.x), c.floorLog);
        }
        EXPECT_EQ(nextPowerOfTwo(c.x), c.next);
        EXPECT_EQ(nearestPowerOfTwo(c.x), c.nearest);
    }
    // The doubling stops at the largest power of two an int holds instead of overflowing.
    EXPECT_EQ(nextPowerOfTwo(INT_MAX), 1 << 30);
}

TEST(NumericHelpers, DecayAndPhaseAndDecibels)
{
    // A 2 s decay is 60 dB down after 2 s, so one pass through 0.05 s loses 60 * 0.05 / 2 = 1.5
    // dB, a factor of 10^-0.075. decayTime must invert that.
    const float g = gainForDelay(2.0f, 0.05f);
    EXPECT_NEAR(g, std::pow(10.0, -0.075), 1e-6);
    EXPECT_NEAR(decayTime(g, 0.05f), 2.0f, 1e-4f);

    struct Case
    {
        float x, wrapped;
    };
    // Whole turns are taken off: 7 - 2 pi is 0.7168, and 12 needs two of them, 12 - 4 pi =
    // -0.5664.
    const Case wraps[] = {
        {7.0f, 0.71681469f}, {-7.0f, -0.71681469f}, {3.0f, 3.0f}, {0.0f, 0.0f}, {12.0f, -0.5663706f}};
    for (const Case& c : wraps)
        EXPECT_NEAR(wrapPhase(c.x), c.wrapped, 2e-6f) << c.x;

    EXPECT_NEAR(dbToLinear(20.0f), 10.0f, 1e-5f);
    EXPECT_NEAR(dbToLinear(-6.0206f), 0.5f, 1e-5f);
    EXPECT_NEAR(linearToDb(10.0f), 20.0f, 1e-5f);
    EXPECT_EQ(linearToDb(1.0f), 0.0f);
}

// The same draws, taken directly from the primitive, in the order a generator must consume them.
std::vector<std::vector<float>> draws(int seed, int count, int n, float level)
{
    std::vector<std::vector<float>> out;
    int32_t s = seed;
    for (int k = 0; k < count; ++k)
    {
        std::vector<float> v(static_cast<size_t>(n));
        vp_random_gauss_f32(v.data(), n, 0.0f, level, &s);
        out.push_back(v);
    }
    return out;
}

TEST(NoiseGenerator, DrawOrderTable)
{
    const int n = 16;
    const float level = 0.5f;
    struct Case
    {
        float correlation;
        int channels;
        int drawsUsed;
    };
    // The common draw comes first, then one per channel, so 4 channels take 5. Correlation 1 needs
    // just the common draw, and without channels nothing is drawn and the seed stays put.
    const Case cases[] = {{0.0f, 4, 5}, {0.5f, 3, 4}, {1.0f, 4, 1}, {0.0f, 0, 0}, {0.25f, 1, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "c=" << c.correlation << " channels=" << c.channels);
        NoiseGenerator gen(c.channels, level, c.correlation);
        gen.setSeed(42);
        const Signal<float> block = gen.generate(n);
        const auto d = draws(42, std::max(c.drawsUsed, 1), n, level);

        // The seed ends where the expected number of draws leaves it.
        int32_t s = 42;
        std::vector<float> scratch(n);
        for (int k = 0; k < c.drawsUsed; ++k)
            vp_random_gauss_f32(scratch.data(), n, 0.0f, level, &s);
        EXPECT_EQ(gen.getSeed(), s);

        if (c.channels == 0)
        {
            EXPECT_EQ(block.numChannels, 0);
            EXPECT_EQ(block.numSamples, 0);
            continue;
        }
        ASSERT_EQ(block.numChannels, c.channels);
        // Square roots keep the summed power at (1 - c) + c = 1, while the part two channels share
        // has power c, which is their correlation.
        const float own = std::sqrt(1.0f - c.correlation), common = std::sqrt(c.correlation);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < n; ++i)
            {
                float expected;
                if (c.correlation == 1.0f)
                    expected = d[0][i];
                else if (c.correlation == 0.0f)
                    expected = d[static_cast<size_t>(ch) + 1][i];
                else
                    expected = own * d[static_cast<size_t>(ch) + 1][i] + common * d[0][i];
                EXPECT_EQ(block[ch][i], expected) << ch << "," << i;
            }
    }
}

// With correlation 0 the common draw is discarded, but it still moves the seed: the seed and the channel must
// be where two real draws leave them, for odd and even lengths (one pair more is formed than an even length
// writes) and for seeds whose sequences reject pairs.
TEST(NoiseGenerator, CorrelationZeroStepsOverTheCommonDrawExactly)
{
    for (const int n : {1, 2, 3, 16, 511, 512})
        for (const int32_t seed : {0, 1, -1, 42, 123456789, INT32_MIN})
        {
            SCOPED_TRACE(testing::Message() << "n=" << n << " seed=" << seed);
            NoiseGenerator gen(1, 1.0f, 0.0f);
            gen.setSeed(seed);
            const Signal<float> block = gen.generate(n);
            int32_t s = seed;
            std::vector<float> expected(static_cast<size_t>(n));
            vp_random_gauss_f32(expected.data(), n, 0.0f, 1.0f, &s);
            // Overwrites the first vector, which stood for the discarded common draw; what remains
            // is the channel's own.
            vp_random_gauss_f32(expected.data(), n, 0.0f, 1.0f, &s);
            EXPECT_EQ(gen.getSeed(), s);
            EXPECT_EQ(channelOf(block, 0), expected);
        }
}

TEST(NoiseGenerator, SeedHandOffContinuesTheSequence)
{
    NoiseGenerator one(2, 1.0f, 0.3f), a(2, 1.0f, 0.3f), b(2, 1.0f, 0.3f);
    one.setSeed(7);
    a.setSeed(7);
    const Signal<float> first = one.generate(32), second = one.generate(32);
    const Signal<float> firstA = a.generate(32);
    // The seed is the whole state carried between blocks: b has generated nothing, yet must
    // produce the second block of an unbroken run.
    b.setSeed(a.getSeed());
    const Signal<float> secondB = b.generate(32);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ(channelOf(first, ch), channelOf(firstA, ch));
        EXPECT_EQ(channelOf(second, ch), channelOf(secondB, ch));
    }
}

TEST(NoiseGenerator, CorrelationHalfGivesHalfCorrelatedChannels)
{
    NoiseGenerator gen(2, 1.0f, 0.5f);
    gen.setSeed(3);
    // With 65536 samples the estimated correlation scatters by about 0.003, so a tolerance of 0.02
    // holds and still tells 0.5 from a wrong mix.
    const int n = 1 << 16;
    const Signal<float> s = gen.generate(n);
    double xy = 0, xx = 0, yy = 0;
    for (int i = 0; i < n; ++i)
    {
        xy += double(s[0][i]) * s[1][i];
        xx += double(s[0][i]) * s[0][i];
        yy += double(s[1][i]) * s[1][i];
    }
    EXPECT_NEAR(xy / std::sqrt(xx * yy), 0.5, 0.02);
    EXPECT_NEAR(std::sqrt(xx / n), 1.0, 0.02);
}

} // namespace

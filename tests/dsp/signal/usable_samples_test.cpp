/*
 * Checks the sample clean-up and the peak measurement against each other on small blocks. The
 * first test feeds one value per sample through silenceUnusableSamples and compares the output
 * exactly with a table, asking isUsableSample for the same verdict. The second plants one
 * non-finite sample at each position of a channel, expects an infinite peak, then silences the
 * block and expects the peak of what is left.
 */
#include "dsp/signal/usable_samples.h"
#include "signal/signal_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelm::audio
{

TEST(UsableSamplesTest, SilencesWhatIsNotFiniteOrBeyondTheLimitAndKeepsTheRest)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The next float above the limit, so the table pins the limit itself as usable and its nearest
    // neighbour as not.
    const float beyond = std::nextafter(maxUsableMagnitude, inf);
    struct Case
    {
        float sample;
        float expected;
    };
    const Case cases[] = {
        {maxUsableMagnitude, maxUsableMagnitude},
        {-maxUsableMagnitude, -maxUsableMagnitude},
        {beyond, 0.0f},
        {-beyond, 0.0f},
        {std::numeric_limits<float>::max(), 0.0f},
        {inf, 0.0f},
        {-inf, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::denorm_min()},
        {-0.25f, -0.25f},
    };
    // One case per sample of a two-channel block, into an output of another shape.
    const int n = static_cast<int>(std::size(cases));
    Signal<float> block(2, n, 0.5f);
    for (int i = 0; i < n; ++i)
        block[1][i] = cases[i].sample;
    // Starts as one channel of three sevens, so a missed resize or a sample left unwritten shows.
    Signal<float> output(1, 3, 7.0f);
    silenceUnusableSamples(block, output);
    ASSERT_EQ(output.numChannels, 2);
    ASSERT_EQ(output.numSamples, n);
    for (int i = 0; i < n; ++i)
    {
        // An expected zero can stand for "unusable" only because no case has a usable zero as
        // input; adding 0.0f to the table would break this check.
        EXPECT_EQ(isUsableSample(cases[i].sample), cases[i].expected != 0.0f) << cases[i].sample;
        EXPECT_EQ(output[0][i], 0.5f);
        EXPECT_EQ(output[1][i], cases[i].expected) << cases[i].sample;
    }
}

TEST(UsableSamplesTest, PeakFindsEveryNonFiniteSampleWhereverItLies)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 19 samples: a bad sample in a full vector, in the tail and first and last.
    for (float bad : {nan, -nan, inf, -inf})
        for (int at = 0; at < 19; ++at)
        {
            Signal<float> s(2, 19, -0.25f);
            s[1][at] = bad;
            // NaN must come out as infinity too: a NaN peak would compare unequal to everything,
            // itself included.
            EXPECT_EQ(peakMagnitude(s), inf) << bad << " at " << at;
            EXPECT_FALSE(allUsable(s));
            Signal<float> finite;
            silenceUnusableSamples(s, finite);
            EXPECT_EQ(finite[1][at], 0.0f);
            EXPECT_EQ(peakMagnitude(finite), 0.25f);
            EXPECT_TRUE(allUsable(finite));
        }
    // Finite blocks: the largest magnitude, sign and subnormals included; usable up to the limit.
    const float largest = std::numeric_limits<float>::max();
    const float tiny = std::numeric_limits<float>::denorm_min();
    // The subnormal peak is negative and last; flushing subnormals to zero would give 0 instead of
    // 2 * tiny.
    EXPECT_EQ(peakMagnitude(test::makeSignal({{-0.0f, tiny, -2.0f * tiny}})), 2.0f * tiny);
    EXPECT_EQ(peakMagnitude(test::makeSignal({{1.0f, -largest}, {0.5f, 3.0f}})), largest);
    EXPECT_EQ(peakMagnitude(test::makeSignal({{-0.0f}})), 0.0f);
    EXPECT_EQ(peakMagnitude(Signal<float>(2, 0)), 0.0f);
    EXPECT_TRUE(allUsable(test::makeSignal({{0.5f, -maxUsableMagnitude}})));
    EXPECT_FALSE(allUsable(test::makeSignal({{0.5f}, {-std::nextafter(maxUsableMagnitude, inf)}})));
}

} // namespace kelm::audio

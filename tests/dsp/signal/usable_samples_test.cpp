#include "dsp/signal/usable_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelm::audio
{

TEST(UsableSamplesTest, SilencesWhatIsNotFiniteOrBeyondTheLimitAndKeepsTheRest)
{
    const float inf = std::numeric_limits<float>::infinity();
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
    Signal<float> output(1, 3, 7.0f);
    silenceUnusableSamples(block, output);
    ASSERT_EQ(output.numChannels, 2);
    ASSERT_EQ(output.numSamples, n);
    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ(isUsableSample(cases[i].sample), cases[i].expected != 0.0f) << cases[i].sample;
        EXPECT_EQ(output[0][i], 0.5f);
        EXPECT_EQ(output[1][i], cases[i].expected) << cases[i].sample;
    }
}

} // namespace kelm::audio

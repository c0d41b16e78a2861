// The engine's early-reflection and post-equaliser paths run exactly what the builders make: with the dry
// signal and the late tail bypassed, an impulse on one input comes out as that input's channel of every
// output's response, also after a parameter change and an update.
#include "dsp/reverb/early_reflections.h"
#include "dsp/reverb/post_equalizer.h"
#include "dsp/reverb/reverberation.h"

#include "reverb/reverberation_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelm::audio
{
namespace
{

using test::configuration;
using test::speaker;

// Copies the engine's values into the builders' settings.
EarlyReflectionSettings settingsOf(Reverberation& reverb)
{
    EarlyReflectionSettings s;
    s.reverbTime = reverb.getParameter(Reverberation::ReverbTime);
    s.roomSize = reverb.getParameter(Reverberation::RoomSize);
    s.erLevel = reverb.getParameter(Reverberation::ERLevel);
    s.erType = static_cast<int>(reverb.getParameter(Reverberation::ERType));
    float* eq = &s.postEq.hpCutOff;
    for (int k = 0; k < 10; ++k)
        eq[k] = reverb.getParameter(Reverberation::PostHPCutOff + k);
    return s;
}

void expectEarlyReflectionsOfInput(Reverberation& reverb, const ChannelConfiguration& in,
                                   const ChannelConfiguration& out, int input)
{
    const auto expected = buildEarlyReflections(settingsOf(reverb), in, out);
    ASSERT_TRUE(expected);
    const int length = (*expected)[0].numSamples;
    const int block = 512;
    const int numBlocks = length / block + 2;
    const auto blocks = test::runBlocks(reverb, test::impulse(in.numChannels, block, 0, {input}), numBlocks);
    for (int o = 0; o < out.numChannels; ++o)
    {
        SCOPED_TRACE(o);
        const float* response = (*expected)[static_cast<size_t>(o)][input];
        float peak = 0.0f;
        for (int s = 0; s < length; ++s)
            peak = std::max(peak, std::fabs(response[s]));
        ASSERT_GT(peak, 0.0f);
        for (int s = 0; s < numBlocks * block; ++s)
        {
            const float want = s < length ? response[s] : 0.0f;
            ASSERT_NEAR(blocks[static_cast<size_t>(s / block)][o][s % block], want, 1e-5f * peak) << s;
        }
    }
}

TEST(ReverberationEarlyReflectionsTest, ImpulseGivesTheBuiltResponsesBeforeAndAfterAnUpdate)
{
    const ChannelConfiguration in = configuration({speaker(-1, 1), speaker(1, 1)});
    const ChannelConfiguration out(4, 48000.0); // L R Ls Rs: front and rear outputs
    Reverberation reverb;
    reverb.blockSize = 512;
    ASSERT_TRUE(reverb.prepare(in, out));
    reverb.setParameter(Reverberation::BypassDrySignal, 1.0f, false);
    reverb.setParameter(Reverberation::BypassLateReverb, 1.0f, false);
    reverb.setParameter(Reverberation::ReverbLevel, 0.0f, false);
    reverb.setParameter(Reverberation::ERType, 4.0f, false);
    reverb.setParameter(Reverberation::RoomSize, 10.0f, false);
    reverb.setParameter(Reverberation::ERLevel, -6.0f, true);
    reverb.reset(); // no level ramp in the first block
    expectEarlyReflectionsOfInput(reverb, in, out, 1);

    // A model and a post-equaliser change reach the responses through update.
    reverb.setParameter(Reverberation::ERType, 9.0f, false);
    reverb.setParameter(Reverberation::PostHSGain, -9.0f, false);
    reverb.update();
    reverb.reset();
    expectEarlyReflectionsOfInput(reverb, in, out, 0);
}

TEST(ReverberationEarlyReflectionsTest, PostEqualizerMagnitudeFollowsTheParameters)
{
    Reverberation reverb;
    reverb.setParameter(Reverberation::PostLSGain, 6.0f, false);
    reverb.setParameter(Reverberation::PostLPSlope, 18.0f, false);
    const Signal<float> actual = reverb.getPostEqualizerMagnitude(513);
    const Signal<float> expected = postEqualizerMagnitude(settingsOf(reverb).postEq, 48000.0, 513);
    ASSERT_EQ(actual.numSamples, 513);
    for (int i = 0; i < 513; ++i)
        ASSERT_EQ(actual[0][i], expected[0][i]) << i;
}

} // namespace
} // namespace kelm::audio

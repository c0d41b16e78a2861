/*
 * Checks the default speaker layout that a channel count produces, the comparison of two layouts,
 * and what a processor does when it overrides nothing but process. Expected layouts are written
 * out by hand through pos and compared speaker by speaker, so order within a layout counts as well
 * as content. The processor test runs in sequence on one object: its state before prepare is
 * checked first, then the configurations that prepare stored.
 */
#include "dsp/signal/base_audio_processor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace kelm::audio;

namespace
{

// The fixed -1 in the last field matches a default-constructed SpeakerPosition, which the
// comparison with unset below relies on.
SpeakerPosition pos(float x, float y, int kind = ordinarySpeaker)
{
    return SpeakerPosition{x, y, 0.0f, kind, -1.0f};
}

TEST(ChannelConfiguration, DefaultLayoutsForZeroToNineChannels)
{
    const SpeakerPosition L = pos(-1, 1), R = pos(1, 1), C = pos(0, 1), LFE = pos(0, 0, lfeSpeaker),
                          Ls = pos(-1, -1), Rs = pos(1, -1), Sl = pos(-1, 0), Sr = pos(1, 0),
                          unset = pos(0, 0, unrecognisedSpeaker);
    // The index is the channel count. Three channels are L, R and LFE, with no centre, while five
    // have a centre and no LFE; nine get only unrecognised speakers.
    const std::vector<std::vector<SpeakerPosition>> expected = {
        {},
        {C},
        {L, R},
        {L, R, LFE},
        {L, R, Ls, Rs},
        {L, R, C, Ls, Rs},
        {L, R, C, LFE, Ls, Rs},
        {L, R, C, Ls, Rs, Sl, Sr},
        {L, R, C, LFE, Ls, Rs, Sl, Sr},
        std::vector<SpeakerPosition>(9, unset),
    };
    for (int n = 0; n <= 9; ++n)
    {
        SCOPED_TRACE(n);
        const ChannelConfiguration config(n, 44100.0);
        EXPECT_EQ(config.numChannels, n);
        EXPECT_EQ(config.sampleRate, 44100.0);
        EXPECT_EQ(config.speakers, expected[static_cast<size_t>(n)]);
    }
    EXPECT_EQ(SpeakerPosition{}, unset);
    const ChannelConfiguration empty;
    EXPECT_EQ(empty.numChannels, 0);
    EXPECT_EQ(empty.sampleRate, 0.0);
    EXPECT_TRUE(empty.speakers.empty());
}

TEST(ChannelConfiguration, EqualityTakesEveryField)
{
    const ChannelConfiguration base(2, 48000.0);
    const auto changed = [&](auto mutate)
    {
        // The copy also differs from base in sample rate. The first expectation shows that the
        // rate alone leaves layouts equal, so each mismatch below comes from the one field
        // mutated.
        ChannelConfiguration other(2, 96000.0);
        mutate(other.speakers[1]);
        return other;
    };
    EXPECT_TRUE(base.hasEqualLayout(ChannelConfiguration(2, 96000.0)));
    EXPECT_FALSE(base.hasEqualLayout(changed([](SpeakerPosition& p) { p.w = 0.0f; })));
    EXPECT_FALSE(base.hasEqualLayout(changed([](SpeakerPosition& p) { p.kind = monoSpeaker; })));
    EXPECT_FALSE(base.hasEqualLayout(changed([](SpeakerPosition& p) { p.x = 0.5f; })));
    EXPECT_FALSE(base.hasEqualLayout(changed([](SpeakerPosition& p) { p.y = 0.5f; })));
    EXPECT_FALSE(base.hasEqualLayout(changed([](SpeakerPosition& p) { p.z = 1.0f; })));
    EXPECT_FALSE(base.hasEqualLayout(ChannelConfiguration(3, 48000.0)));
}

class PassThrough : public BaseAudioProcessor
{
  public:
    Signal<float> process(const Signal<float>& input) override { return input; }
};

TEST(BaseAudioProcessor, BaseBehaviour)
{
    PassThrough p;
    EXPECT_EQ(p.blockSize, -1);
    EXPECT_EQ(p.inputConfiguration.numChannels, 0);

    // Starts from non-zero values so that the zeros expected below must have been written by
    // getLatency.
    LatencyInfo info{5, 6, true};
    p.getLatency(info);
    EXPECT_EQ(info.outputDelay, 0);
    EXPECT_EQ(info.latency, 0);
    EXPECT_FALSE(info.flag);

    EXPECT_TRUE(p.prepare(ChannelConfiguration(1, 44100.0), ChannelConfiguration(6, 44100.0)));
    // Index 3 of the six-channel layout L, R, C, LFE, Ls, Rs.
    EXPECT_EQ(p.outputConfiguration.speakers[3], pos(0, 0, lfeSpeaker));
    EXPECT_EQ(p.inputConfiguration.speakers.size(), 1u);

    // True only for std::out_of_range with exactly this message. No exception gives false, and one
    // of another type escapes and fails the test.
    const auto throwsIndexError = [](auto call)
    {
        try
        {
            call();
        }
        catch (const std::out_of_range& e)
        {
            return std::string(e.what()) == "Parameter index";
        }
        return false;
    };
    float lo = 0, hi = 0;
    EXPECT_TRUE(throwsIndexError([&] { p.getParameter(0); }));
    EXPECT_TRUE(throwsIndexError([&] { p.getParameterRange(0, lo, hi); }));
    EXPECT_TRUE(throwsIndexError([&] { p.setParameter(0, 1.0f, true); }));
    p.update();
    p.reset();

    std::unique_ptr<BaseAudioProcessor> owned = std::make_unique<PassThrough>();
    owned.reset(); // deleted through the base
}

} // namespace

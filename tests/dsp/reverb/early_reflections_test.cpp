#include "dsp/reverb/early_reflections.h"

#include "dsp/reverb/early_reflection_tables.h"
#include "dsp/signal/noise_generator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>

using namespace kelm::audio;

namespace
{

SpeakerPosition speaker(float x, float y, SpeakerKind kind = ordinarySpeaker)
{
    return {x, y, 0.0f, kind, -1.0f};
}

ChannelConfiguration layout(std::vector<SpeakerPosition> speakers, double sampleRate = 48000.0)
{
    ChannelConfiguration config(static_cast<int>(speakers.size()), sampleRate);
    config.speakers = std::move(speakers);
    return config;
}

bool identical(const Signal<float>& a, const Signal<float>& b)
{
    if (a.numChannels != b.numChannels || a.numSamples != b.numSamples)
        return false;
    for (int ch = 0; ch < a.numChannels; ++ch)
        if (std::memcmp(a[ch], b[ch], sizeof(float) * static_cast<size_t>(a.numSamples)) != 0)
            return false;
    return true;
}

// Every output of `actual` equal, bit for bit, to that of buildEarlyReflections with the same arguments.
testing::AssertionResult equalsFreshBuild(const std::optional<std::vector<Signal<float>>>& actual,
                                          const EarlyReflectionSettings& settings,
                                          const ChannelConfiguration& input, const ChannelConfiguration& output)
{
    const auto fresh = buildEarlyReflections(settings, input, output);
    if (!actual || !fresh)
        return testing::AssertionFailure() << "no set";
    if (actual->size() != fresh->size())
        return testing::AssertionFailure() << actual->size() << " outputs, not " << fresh->size();
    for (size_t j = 0; j < fresh->size(); ++j)
        if (!identical((*actual)[j], (*fresh)[j]))
            return testing::AssertionFailure() << "output " << j << " differs";
    return testing::AssertionSuccess();
}

bool allZero(const float* x, int n)
{
    for (int i = 0; i < n; ++i)
        if (x[i] != 0.0f)
            return false;
    return true;
}

int firstNonZero(const float* x, int n)
{
    for (int i = 0; i < n; ++i)
        if (x[i] != 0.0f)
            return i;
    return -1;
}

} // namespace

// Front left input, front left and right outputs: focus +1 favours the input's own speaker, -1 the opposite
// one (|dx| = 2), 0 spreads evenly. The envelope is exactly 1 at the first fade-out sample, -24 dB at the
// start.
TEST(EarlyReflectionBurst, FocusGainsAndEnvelope)
{
    const ChannelConfiguration stereo(2, 48000.0);
    struct Case
    {
        float focus;
        float ownGain, otherGain;
    };
    const Case cases[] = {{1.0f, 0.70710677f, 0.0f}, {0.0f, 0.5f, 0.5f}, {-1.0f, 0.0f, 0.70710677f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.focus);
        int seed = 7;
        const Signal<float> burst =
            makeEarlyReflectionBurst(stereo, stereo, 0, 0.0003f, 0.003f, c.focus, seed);
        ASSERT_EQ(burst.numChannels, 2);
        ASSERT_EQ(burst.numSamples, 14 + 144);

        NoiseGenerator reference(2, 1.0f, 0.0f);
        reference.setSeed(7);
        const Signal<float> noise = reference.generate(burst.numSamples);
        EXPECT_EQ(seed, reference.getSeed());

        const float gains[] = {c.ownGain, c.otherGain};
        for (int j = 0; j < 2; ++j)
        {
            EXPECT_FLOAT_EQ(burst[j][14], gains[j] * noise[j][14]);
            EXPECT_NEAR(burst[j][0], gains[j] * std::pow(10.0f, -1.2f) * noise[j][0], 1e-6f);
            const float lastFactor = std::pow(10.0f, -1.2f * 143.0f / 144.0f);
            EXPECT_NEAR(burst[j][157], gains[j] * lastFactor * noise[j][157], 1e-6f);
        }
    }
}

// Unfiltered responses of one input and one output at 48 kHz: where the first burst starts.
TEST(EarlyReflections, FirstBurstPlacement)
{
    struct Case
    {
        int erType;
        float roomSize;
        float outputY;
        int first;
    };
    const Case cases[] = {
        {2, 0.0f, 1.0f, 240}, // "Hall 1", front to front: 5 ms
        // Front to rear the first tap (focus +1) lands on the far speaker with gain 0; the second (10 ms,
        // focus -1) comes first, after 3 x 10 ms of spread.
        {2, 0.0f, -1.0f, 1920},
        {2, 100.0f, -1.0f, 9600}, // room factor 5 scales every delay
        {5, 0.0f, 1.0f, 0},       // "Mono plate" has a tap at 0 ms
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.erType << " " << c.roomSize << " " << c.outputY);
        EarlyReflectionSettings settings;
        settings.erType = c.erType;
        settings.roomSize = c.roomSize;
        const auto set = buildUnfilteredEarlyReflections(settings, layout({speaker(0, 1)}),
                                                         layout({speaker(0, c.outputY)}));
        ASSERT_TRUE(set);
        ASSERT_EQ(set->size(), 1u);
        EXPECT_EQ(firstNonZero((*set)[0][0], (*set)[0].numSamples), c.first);
    }
}

// "Hall 1" at 48 kHz, RoomSize 0, front input, rear output: 3672 samples, and the last tap's burst (72 + 720
// samples) starts at 2880 and ends on the last sample. Past the previous tap's end (3432) the response is
// that burst alone, times the tap's gain: -6 dB for the distance, the decay over 30 ms and the tap's -3 dB.
TEST(EarlyReflections, WorkedExampleLastTap)
{
    EarlyReflectionSettings settings; // ReverbTime 2, ERLevel 0, "Hall 1"
    settings.roomSize = 0.0f;
    const ChannelConfiguration input = layout({speaker(0, 1)});
    const ChannelConfiguration output = layout({speaker(0, -1)});
    const auto set = buildUnfilteredEarlyReflections(settings, input, output);
    ASSERT_TRUE(set);
    const Signal<float>& response = (*set)[0];
    ASSERT_EQ(response.numSamples, 3672);

    int seed = 0;
    Signal<float> burst;
    for (const EarlyReflectionTap& tap : earlyReflectionModelTaps(2))
        burst = makeEarlyReflectionBurst(input, output, 0, tap.burstScale * 0.0003f, tap.burstScale * 0.003f,
                                         tap.focus, seed);
    ASSERT_EQ(burst.numSamples, 792);

    const double q = std::pow(1000.0, -1.0 / 2000.0);
    const double gain = std::pow(10.0, -6.0 / 20.0) * std::pow(q, 30.0) * 0.01 * std::pow(10.0, -3.0 / 20.0);
    for (int s = 3432; s < 3672; ++s)
    {
        const float b = burst[0][s - 2880];
        ASSERT_NE(b, 0.0f);
        ASSERT_NEAR(response[0][s] / b, gain, gain * 1e-5) << s;
    }
}

// LFE and unrecognised speakers get nothing, and the other channels are exactly what they would be if those
// speakers were ordinary: the seed chain does not depend on the kinds.
TEST(EarlyReflections, LfeAndUnrecognisedChannelsSilentSeedChainUnchanged)
{
    EarlyReflectionSettings settings;
    settings.roomSize = 0.0f;
    const ChannelConfiguration input(6, 48000.0); // L R C LFE Ls Rs
    ChannelConfiguration output(6, 48000.0);
    output.speakers[5] = speaker(0, 0, unrecognisedSpeaker);
    ChannelConfiguration plainInput = input;
    plainInput.speakers[3].kind = ordinarySpeaker;
    ChannelConfiguration plainOutput = output;
    plainOutput.speakers[3].kind = ordinarySpeaker;
    plainOutput.speakers[5].kind = ordinarySpeaker;

    const auto set = buildUnfilteredEarlyReflections(settings, input, output);
    const auto plain = buildUnfilteredEarlyReflections(settings, plainInput, plainOutput);
    ASSERT_TRUE(set && plain);
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i)
        {
            SCOPED_TRACE(testing::Message() << "output " << j << " input " << i);
            const float* actual = (*set)[static_cast<size_t>(j)][i];
            const float* expected = (*plain)[static_cast<size_t>(j)][i];
            const int n = (*set)[static_cast<size_t>(j)].numSamples;
            if (j == 3 || j == 5 || i == 3)
                EXPECT_TRUE(allZero(actual, n));
            else
                EXPECT_EQ(std::memcmp(actual, expected, sizeof(float) * static_cast<size_t>(n)), 0);
        }
}

// The finished set: one response per output with one channel per input, identical from build to build; the
// level scales it without touching the decay below -24 dB; a model index outside the table builds nothing.
TEST(EarlyReflections, FullBuildRepeatsAndScalesWithLevel)
{
    const ChannelConfiguration stereo(2, 48000.0);
    EarlyReflectionSettings settings;
    settings.erLevel = -24.0f;
    const auto first = buildEarlyReflections(settings, stereo, stereo);
    const auto second = buildEarlyReflections(settings, stereo, stereo);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->size(), 2u);
    for (size_t j = 0; j < 2; ++j)
    {
        EXPECT_EQ((*first)[j].numChannels, 2);
        EXPECT_TRUE(identical((*first)[j], (*second)[j]));
        EXPECT_FALSE(allZero((*first)[j][0], (*first)[j].numSamples));
    }

    settings.erLevel = -48.0f;
    const auto quieter = buildEarlyReflections(settings, stereo, stereo);
    ASSERT_TRUE(quieter);
    const float ratio = std::pow(10.0f, -24.0f / 20.0f);
    const Signal<float>& loud = (*first)[0];
    const Signal<float>& soft = (*quieter)[0];
    ASSERT_EQ(soft.numSamples, loud.numSamples);
    for (int s = 0; s < loud.numSamples; ++s)
        ASSERT_NEAR(soft[0][s], loud[0][s] * ratio, 1e-6f * std::fabs(loud[0][s]) + 1e-12f) << s;

    settings.erType = 11;
    EXPECT_FALSE(buildEarlyReflections(settings, stereo, stereo));
    settings.erType = -1;
    EXPECT_FALSE(buildEarlyReflections(settings, stereo, stereo));
}

// A builder reuses its noise bursts and its post-equaliser FIR while their inputs stay the same; every build
// of a sequence that changes one input at a time equals a build from scratch, bit for bit.
TEST(EarlyReflections, BuilderGivesTheResponsesOfAFreshBuildAfterEveryChange)
{
    const ChannelConfiguration stereo(2, 48000.0);
    const ChannelConfiguration surround(6, 48000.0);
    ChannelConfiguration noLfe = surround;
    noLfe.speakers[3] = speaker(0.0f, -1.0f);
    const ChannelConfiguration stereo44(2, 44100.0);
    struct Step
    {
        const char* change;
        void (*apply)(EarlyReflectionSettings&);
        const ChannelConfiguration* input;
        const ChannelConfiguration* output;
    };
    const Step steps[] = {
        {"first", [](EarlyReflectionSettings&) {}, &stereo, &stereo},
        {"level", [](EarlyReflectionSettings& s) { s.erLevel = -9.0f; }, &stereo, &stereo},
        {"reverb time", [](EarlyReflectionSettings& s) { s.reverbTime = 7.0f; }, &stereo, &stereo},
        {"post equaliser", [](EarlyReflectionSettings& s) { s.postEq.hsGain = -8.0f; }, &stereo, &stereo},
        {"post equaliser again", [](EarlyReflectionSettings& s) { s.postEq.lpCutOff = 3000.0f; }, &stereo,
         &stereo},
        {"and again", [](EarlyReflectionSettings& s) { s.postEq.hpSlope = 9.0f; }, &stereo, &stereo},
        {"room size", [](EarlyReflectionSettings& s) { s.roomSize = 75.0f; }, &stereo, &stereo},
        {"model", [](EarlyReflectionSettings& s) { s.erType = 9; }, &stereo, &stereo},
        {"output layout", [](EarlyReflectionSettings&) {}, &stereo, &surround},
        {"speaker kinds", [](EarlyReflectionSettings&) {}, &surround, &noLfe},
        {"sample rate", [](EarlyReflectionSettings&) {}, &stereo44, &stereo44},
        {"back to the first", [](EarlyReflectionSettings& s) { s = EarlyReflectionSettings(); }, &stereo,
         &stereo},
    };
    EarlyReflectionBuilder builder;
    EarlyReflectionSettings settings;
    for (const Step& step : steps)
    {
        step.apply(settings);
        const auto reused = builder.build(settings, *step.input, *step.output);
        const auto fresh = buildEarlyReflections(settings, *step.input, *step.output);
        ASSERT_TRUE(reused && fresh) << step.change;
        ASSERT_EQ(reused->size(), fresh->size()) << step.change;
        for (size_t j = 0; j < fresh->size(); ++j)
            EXPECT_TRUE(identical((*reused)[j], (*fresh)[j])) << step.change << ", output " << j;
    }
}

// The builder keeps the bursts of several models, room sizes and layouts: a sequence that comes back to
// earlier settings gives a fresh build's responses every time, with every set kept (the default bound),
// with about two stereo sets kept (the least recently used going first) and with only the current one kept
// (it alone is beyond the bound).
TEST(EarlyReflections, BurstCacheGivesTheResponsesOfAFreshBuildWithinAnyBound)
{
    const ChannelConfiguration stereo(2, 48000.0);
    const ChannelConfiguration surround(6, 48000.0);
    ChannelConfiguration noLfe = surround;
    noLfe.speakers[3] = speaker(0.0f, -1.0f);
    const ChannelConfiguration stereo44(2, 44100.0);
    struct Step
    {
        int erType;
        float roomSize;
        const ChannelConfiguration* layout;
    };
    // At 700 KiB the stereo sets (133, 272 and 346 KiB) are kept two at a time, and a surround set (1200 KiB)
    // alone.
    const Step steps[] = {
        {2, 30.0f, &stereo},   {9, 30.0f, &stereo},   {9, 45.0f, &stereo},   {9, 30.0f, &stereo},
        {2, 30.0f, &stereo},   {9, 45.0f, &stereo},   {2, 30.0f, &surround}, {2, 30.0f, &noLfe},
        {2, 30.0f, &stereo44}, {2, 30.0f, &surround}, {9, 30.0f, &stereo},   {2, 30.0f, &stereo},
    };
    const std::size_t bounds[] = {EarlyReflectionBuilder::defaultBurstCacheBytes, 700 << 10, 1};
    for (const std::size_t bound : bounds)
    {
        EarlyReflectionBuilder builder;
        builder.setBurstCacheBytes(bound);
        EarlyReflectionSettings settings;
        for (size_t k = 0; k < std::size(steps); ++k)
        {
            settings.erType = steps[k].erType;
            settings.roomSize = steps[k].roomSize;
            // Another level each time, so that every build draws on the bursts and none on kept responses.
            settings.erLevel = -static_cast<float>(k);
            const ChannelConfiguration& layout = *steps[k].layout;
            EXPECT_TRUE(equalsFreshBuild(builder.build(settings, layout, layout), settings, layout, layout))
                << "bound " << bound << ", step " << k;
        }
    }
}

// An abandoned build gives no set and leaves nothing half made for the next: abandoned while drawing the
// bursts, while building the responses from kept bursts, while transforming the responses again for a
// second post equaliser, and while filtering kept frames, the next build of the same settings is that of a
// fresh builder.
TEST(EarlyReflections, AbandonedBuildGivesNothingAndLeavesTheCachesSound)
{
    const ChannelConfiguration surround(6, 48000.0);
    EarlyReflectionSettings first;
    first.roomSize = 60.0f;
    EarlyReflectionSettings quieter = first;
    quieter.erLevel = -6.0f;
    EarlyReflectionSettings darker = first;
    darker.postEq.hsGain = -8.0f;
    EarlyReflectionSettings brighter = first;
    brighter.postEq.hsGain = 4.0f;
    struct Case
    {
        const char* phase;
        std::vector<EarlyReflectionSettings> before;
        EarlyReflectionSettings abandoned;
    };
    const Case cases[] = {
        {"bursts", {}, first},
        {"responses", {first}, quieter},
        {"frames", {first}, darker},
        {"kept frames", {first, darker}, brighter},
    };
    const std::atomic<bool> abandon{true};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.phase);
        EarlyReflectionBuilder builder;
        for (const EarlyReflectionSettings& settings : c.before)
            ASSERT_TRUE(builder.build(settings, surround, surround));
        EXPECT_FALSE(builder.build(c.abandoned, surround, surround, &abandon));
        EXPECT_TRUE(equalsFreshBuild(builder.build(c.abandoned, surround, surround), c.abandoned, surround,
                                     surround));
    }
}

TEST(EarlyReflections, FirLengthBySampleRate)
{
    const std::pair<double, int> cases[] = {
        {48000.0, 2048}, {44100.0, 2048}, {32000.0, 1024}, {96000.0, 4096}, {192000.0, 8192}};
    for (const auto& [rate, length] : cases)
        EXPECT_EQ(earlyReflectionFirLength(rate), length) << rate;
}

// applyFir is the full linear convolution, advanced by (length - 1) / 2 samples, channel by channel, for FIR
// lengths that make a convolver block (512) and lengths that do not (64, 257).
class ApplyFir : public testing::TestWithParam<int>
{
};

TEST_P(ApplyFir, MatchesDirectConvolution)
{
    const int n = 1300, taps = GetParam(), shift = (taps - 1) / 2;
    NoiseGenerator noise(2, 1.0f, 0.0f);
    noise.setSeed(3);
    const Signal<float> x = noise.generate(n);
    const Signal<float> fir = noise.generate(taps);
    const Signal<float> y = applyFir(x, fir);
    ASSERT_EQ(y.numChannels, 2);
    ASSERT_EQ(y.numSamples, n);
    for (int ch = 0; ch < 2; ++ch)
        for (int s = 0; s < n; ++s)
        {
            double expected = 0.0;
            for (int k = 0; k < taps; ++k)
            {
                const int t = s + shift - k;
                if (t >= 0 && t < n)
                    expected += static_cast<double>(fir[ch][k]) * x[ch][t];
            }
            ASSERT_NEAR(y[ch][s], expected, 1e-4) << ch << " " << s;
        }
}

INSTANTIATE_TEST_SUITE_P(Lengths, ApplyFir, testing::Values(64, 257, 512));

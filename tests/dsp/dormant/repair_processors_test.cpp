#include "dsp/dormant/click_remover.h"
#include "dsp/dormant/clipping_repairer.h"
#include "spectral_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <type_traits>

namespace kelm::audio
{
namespace
{

Signal<float> sine(int channels, int samples, double frequency, double rate, float amplitude)
{
    Signal<float> s(channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            s[ch][i] =
                amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / rate + ch));
    return s;
}

// Feeds signal in blocks and concatenates whatever comes back.
Signal<float> stream(BaseAudioProcessor& processor, const Signal<float>& signal, int block)
{
    return spectral_test::gatherInBlocks(processor, signal, block);
}

template <typename Processor> void prepared(Processor& p, int channels, double rate)
{
    ASSERT_TRUE(p.prepare(ChannelConfiguration(channels, rate), ChannelConfiguration(channels, rate)));
    p.reset();
}

TEST(ClippingRepairer, FramesAndLatency)
{
    ClippingRepairer repairer;
    prepared(repairer, 2, 48000.0);
    EXPECT_EQ(repairer.getFrameLength(), 2400);
    EXPECT_EQ(repairer.getMaxRunLength(), 60);
    EXPECT_EQ(repairer.getEdgeLength(), 108);
    LatencyInfo info;
    repairer.getLatency(info);
    EXPECT_EQ(info.outputDelay, 2508);
    EXPECT_EQ(info.latency, 0);

    const Signal<float> before = repairer.process(Signal<float>(2, 2400, 0.1f));
    EXPECT_EQ(before.numSamples, 0); // 108 primed + 2400 is not more than 2508
    const Signal<float> first = repairer.process(Signal<float>(2, 1, 0.1f));
    EXPECT_EQ(first.numChannels, 2);
    EXPECT_EQ(first.numSamples, 2400 - 2 * 108);
    EXPECT_EQ(first[0][0], 0.1f);

    EXPECT_FALSE(repairer.prepare(ChannelConfiguration(2, 48000.0), ChannelConfiguration(1, 48000.0)));
    EXPECT_FALSE(repairer.prepare(ChannelConfiguration(2, 48000.0), ChannelConfiguration(2, 44100.0)));
}

TEST(ClippingRepairer, ClippedSineIsRepairedTowardsTheOriginal)
{
    ClippingRepairer repairer;
    prepared(repairer, 2, 48000.0);
    // Levels just below full scale catch the plateaus at +-1 (at 0 dB only samples beyond 1 count).
    repairer.setParameter(0, -0.05f, false);
    repairer.setParameter(1, -0.05f, false);
    const Signal<float> original = sine(2, 24000, 400.0, 48000.0, 1.2f);
    const Signal<float> clipped = clip(original, -1.0f, 1.0f);
    const Signal<float> out = stream(repairer, clipped, 512);
    ASSERT_GT(out.numSamples, 20000);
    // The output stream lines up with the input stream (the latency is buffering only).
    double clippedError = 0.0;
    double repairedError = 0.0;
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.numSamples; ++i)
        {
            ASSERT_TRUE(std::isfinite(out[ch][i]));
            clippedError += std::pow(clipped[ch][i] - original[ch][i], 2.0);
            repairedError += std::pow(out[ch][i] - original[ch][i], 2.0);
            peak = std::max(peak, std::abs(out[ch][i]));
        }
    EXPECT_LT(repairedError, 0.1 * clippedError);
    EXPECT_GT(peak, 1.1f);
}

TEST(ClippingRepairer, RunLengthLimitAndLevels)
{
    ClippingRepairer repairer;
    prepared(repairer, 1, 48000.0);
    const int limit = repairer.getMaxRunLength();
    Signal<float> frame(1, repairer.getFrameLength(), 0.0f);
    auto plateau = [&](int start, int length, float value)
    {
        for (int i = start; i < start + length; ++i)
            frame[0][i] = value;
    };
    plateau(200, limit, 1.5f);                // too long: untouched
    plateau(400, limit - 1, -1.5f);           // one shorter: repaired
    plateau(600, 3, 0.95f);                   // below 0 dB: not a run
    plateau(frame.numSamples - 60, 20, 2.0f); // still open at the end of the scan: dropped
    std::vector<int> ends;
    const std::vector<GapRun> runs = repairer.detectClippedRuns(frame, ends);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].start, 400);
    EXPECT_EQ(runs[0].end, 400 + limit - 1);
    EXPECT_EQ(ends[0], 400 + limit - 1);

    repairer.setParameter(0, -6.0f, false); // levels apply as set: 0.95 now exceeds 0.5
    EXPECT_EQ(repairer.detectClippedRuns(frame, ends).size(), 2u);
}

TEST(ClippingRepairer, HistogramsOfSilence)
{
    ClippingRepairer repairer;
    prepared(repairer, 1, 48000.0);
    const Signal<float> histogram = repairer.amplitudeHistogram(Signal<float>(1, 2400, 0.0f));
    ASSERT_EQ(histogram.numSamples, 101);
    EXPECT_EQ(histogram[0][50], 1.0f);
    EXPECT_EQ(histogram.sum()[0], 1.0f);
    repairer.process(Signal<float>(1, 2401, 0.0f)); // one frame
    const float h = static_cast<float>(1.0 - std::pow(0.5, 2400.0 / 48000.0));
    EXPECT_FLOAT_EQ(repairer.getInputHistogram()[0][50], h);
    EXPECT_FLOAT_EQ(repairer.getOutputHistogram()[0][50], h);
    repairer.reset();
    EXPECT_EQ(repairer.getInputHistogram().max()[0], 0.0f);

    // Samples beyond full scale land in the end bins; the clamp sends NaN to -1.
    Signal<float> odd(1, 2400, 0.0f);
    const int inner = repairer.getEdgeLength();
    odd[0][inner] = 5.0f;
    odd[0][inner + 1] = -5.0f;
    odd[0][inner + 2] = NAN;
    const Signal<float> bins = repairer.amplitudeHistogram(odd);
    const float each = 1.0f / static_cast<float>(2400 - 2 * inner);
    EXPECT_FLOAT_EQ(bins[0][100], each);
    EXPECT_FLOAT_EQ(bins[0][0], 2.0f * each);
    EXPECT_FLOAT_EQ(bins[0][50], 1.0f - 3.0f * each);
}

TEST(ClippingRepairer, ParameterConventions)
{
    ClippingRepairer repairer;
    prepared(repairer, 1, 48000.0);
    float low = 0.0f;
    float high = 0.0f;
    repairer.getParameterRange(3, low, high);
    EXPECT_EQ(low, -48.0f);
    EXPECT_EQ(high, 0.0f);
    repairer.setParameter(3, 12.0f, false); // no clamping
    EXPECT_EQ(repairer.getParameter(3), 12.0f);
    repairer.setParameter(2, 0.6f, false);
    EXPECT_EQ(repairer.getParameter(2), 1.0f);
    EXPECT_THROW(repairer.setParameter(4, 0.0f, false), std::out_of_range);
    EXPECT_THROW(repairer.getParameter(-1), std::out_of_range);
    EXPECT_THROW(repairer.getParameterRange(4, low, high), std::out_of_range);

    // The switch reaches no processing step; the gain stays in the output.
    repairer.setParameter(3, -6.0206f, false);
    const Signal<float> in = sine(1, 6000, 300.0, 48000.0, 0.5f);
    const Signal<float> a = stream(repairer, in, 1000);
    repairer.setParameter(2, 0.0f, false);
    repairer.reset();
    const Signal<float> b = stream(repairer, in, 1000);
    ASSERT_EQ(a.numSamples, b.numSamples);
    for (int i = 0; i < a.numSamples; ++i)
    {
        ASSERT_EQ(a[0][i], b[0][i]);
        ASSERT_NEAR(a[0][i], 0.5f * in[0][i], 1e-5f);
    }
}

TEST(ClickRemover, PreparedFrames)
{
    ClickRemover remover;
    prepared(remover, 2, 48000.0);
    EXPECT_EQ(remover.getFrameLength(), 2048);
    LatencyInfo info;
    remover.getLatency(info);
    EXPECT_EQ(info.outputDelay, remover.getFrameLength() + remover.getEdgeLength());
    EXPECT_LE(2 * remover.getEdgeLength(), remover.getFrameLength());
    prepared(remover, 2, 44100.0);
    EXPECT_EQ(remover.getFrameLength(), 2048);
}

TEST(ClickRemover, PassesSignalThroughWhenNothingIsDetected)
{
    const Signal<float> in = sine(2, 20000, 440.0, 48000.0, 0.5f);
    for (bool removed : {false, true})
    {
        ClickRemover remover;
        prepared(remover, 2, 48000.0);
        remover.setParameter(0, 0.0f, false); // click removal off
        remover.setParameter(4, 0.0f, false); // crackle removal off
        remover.setParameter(7, removed ? 1.0f : 0.0f, false);
        const Signal<float> out = stream(remover, in, 777);
        ASSERT_GT(out.numSamples, 15000);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.numSamples; ++i)
                ASSERT_EQ(out[ch][i], removed ? 0.0f : in[ch][i]) << ch << " " << i;
    }
}

TEST(ClickRemover, ClicksAreRemoved)
{
    ClickRemover remover;
    prepared(remover, 1, 48000.0);
    const Signal<float> clean = sine(1, 48000, 300.0, 48000.0, 0.3f);
    Signal<float> clicked = clean.clone();
    const std::vector<int> positions{5000, 12345, 20000, 31000, 40000};
    for (int p : positions)
        for (int i = 0; i < 6; ++i)
            clicked[0][p + i] += (i % 2 ? -0.8f : 0.8f);
    // One call: the statistics cover the frames of the last call that completed any.
    const Signal<float> out = stream(remover, clicked, 48000);
    ASSERT_GT(out.numSamples, 44000);
    for (int p : positions)
    {
        float worst = 0.0f;
        for (int i = p - 20; i < p + 26; ++i)
            worst = std::max(worst, std::abs(out[0][i] - clean[0][i]));
        EXPECT_LT(worst, 0.05f) << p;
    }
    // Five clicks in about a second of one channel.
    EXPECT_NEAR(remover.clickRate, 5.0f * 48000.0f / static_cast<float>(out.numSamples), 1.5f);
    EXPECT_GT(remover.lastStatisticsTime, 0);

    // The removed part holds the clicks.
    remover.setParameter(7, 1.0f, false);
    remover.reset();
    const Signal<float> removed = stream(remover, clicked, 1024);
    EXPECT_GT(std::abs(removed[0][5001]), 0.5f);
    EXPECT_LT(std::abs(removed[0][8000]), 1e-6f);

    // Statistics stay when a call completes no frame.
    const float rate = remover.clickRate;
    const int64_t time = remover.lastStatisticsTime;
    remover.process(Signal<float>(1, 1, 0.0f));
    EXPECT_EQ(remover.clickRate, rate);
    EXPECT_EQ(remover.lastStatisticsTime, time);
}

TEST(ClickRemover, CrackleIsSuppressedAndOutputStaysFinite)
{
    ClickRemover remover;
    prepared(remover, 2, 48000.0);
    remover.setParameter(0, 0.0f, false);
    remover.setParameter(4, 1.0f, false);
    remover.setParameter(5, 100.0f, false);
    remover.setParameter(6, 100.0f, false);
    Signal<float> in = sine(2, 30000, 200.0, 48000.0, 0.2f);
    for (int i = 3000; i < 30000; i += 997)
        in[0][i] += 0.3f;
    const Signal<float> out = stream(remover, in, 4096);
    ASSERT_GT(out.numSamples, 20000);
    EXPECT_GT(remover.crackleRate, 0.0f);
    float worstInput = 0.0f;
    float worstOutput = 0.0f;
    for (int i = 3000; i < out.numSamples; i += 997)
    {
        worstInput = std::max(
            worstInput,
            std::abs(in[0][i] - 0.2f * std::sin(2.0f * std::numbers::pi_v<float> * 200.0f * i / 48000.0f)));
        worstOutput = std::max(
            worstOutput,
            std::abs(out[0][i] - 0.2f * std::sin(2.0f * std::numbers::pi_v<float> * 200.0f * i / 48000.0f)));
    }
    EXPECT_LT(worstOutput, 0.5f * worstInput);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.numSamples; ++i)
            ASSERT_TRUE(std::isfinite(out[ch][i]));
}

TEST(ClickRemover, ParameterConventions)
{
    ClickRemover remover;
    float low = 0.0f;
    float high = 0.0f;
    remover.getParameterRange(2, low, high);
    EXPECT_EQ(low, 0.1f);
    EXPECT_EQ(high, 10.0f);
    remover.setParameter(2, 50.0f, false); // stored as passed, kept within range when used
    EXPECT_EQ(remover.getParameter(2), 50.0f);
    remover.setParameter(3, 0.51f, false);
    EXPECT_EQ(remover.getParameter(3), 1.0f);
    EXPECT_THROW(remover.setParameter(8, 0.0f, false), std::out_of_range);
    EXPECT_THROW(remover.getParameter(8), std::out_of_range);
    EXPECT_THROW(remover.getParameterRange(-1, low, high), std::out_of_range);

    prepared(remover, 1, 48000.0);
    Signal<float> in = sine(1, 20000, 300.0, 48000.0, 0.3f);
    for (int i = 9000; i < 9400; ++i)
        in[0][i] = 0.9f; // a long burst: the repair stays inside the frame
    const Signal<float> out = stream(remover, in, 2000);
    for (int i = 0; i < out.numSamples; ++i)
        ASSERT_TRUE(std::isfinite(out[0][i]));
}

TEST(ClickRemover, ClicksAtEveryOffsetOfTheFrameAdvance)
{
    // A click near the end of a frame's scan belongs to the next frame's output: repairing it here must
    // neither move the repair away from it nor leave it. The error is measured over the longest click
    // (2 ms) on each side.
    ClickRemover remover;
    prepared(remover, 1, 48000.0);
    const int advance = remover.getFrameLength() - 2 * remover.getEdgeLength();
    ASSERT_EQ(advance, 512);
    const int spacing = 2 * advance + 1; // successive clicks step through every offset of the advance
    const int first = 5000;
    const int count = advance;
    const Signal<float> clean = sine(1, first + count * spacing + 8192, 300.0, 48000.0, 0.3f);
    Signal<float> clicked = clean.clone();
    for (int j = 0; j < count; ++j)
        for (int i = 0; i < 6; ++i)
            clicked[0][first + j * spacing + i] += (i % 2 ? -0.8f : 0.8f);
    const Signal<float> out = stream(remover, clicked, clicked.numSamples); // one call: one statistic
    ASSERT_GT(out.numSamples, first + count * spacing + 100);
    const int reach = 96;
    int failures = 0;
    for (int j = 0; j < count; ++j)
    {
        const int p = first + j * spacing;
        float worst = 0.0f;
        for (int i = p - reach; i < p + 6 + reach; ++i)
            worst = std::max(worst, std::abs(out[0][i] - clean[0][i]));
        if (worst > 0.05f)
        {
            ++failures;
            ADD_FAILURE() << "click at " << p << " (offset " << p % advance << "): error " << worst;
        }
    }
    EXPECT_EQ(failures, 0);
    // Each click is counted once.
    EXPECT_NEAR(remover.clickRate * static_cast<float>(out.numSamples) / 48000.0f, static_cast<float>(count),
                1.0f);
}

// Calls out of the expected order: process before a successful prepare, blocks of another channel count, and
// a prepare for another channel count that no reset follows. None may touch memory outside the queued frames.
template <typename Processor> void checkCallOrder()
{
    Processor processor;
    if constexpr (std::is_same_v<Processor, ClickRemover>)
        processor.setParameter(0, 0.0f, false); // the tone's onset would count as a click
    const Signal<float> stereo = sine(2, 6000, 440.0, 48000.0, 0.5f);
    Signal<float> out = processor.process(stereo);
    EXPECT_EQ(out.numSamples, 0);
    EXPECT_FALSE(processor.prepare(ChannelConfiguration(2, 48000.0), ChannelConfiguration(1, 48000.0)));
    EXPECT_EQ(processor.process(stereo).numSamples, 0);

    prepared(processor, 2, 48000.0);
    EXPECT_EQ(stream(processor, sine(1, 6000, 440.0, 48000.0, 0.5f), 512).numSamples, 0);
    ASSERT_GT(stream(processor, stereo, 512).numSamples, 0);

    // 2 -> 1 and back, without reset: the stream of the new layout starts from its own samples.
    for (int channels : {1, 2})
    {
        ASSERT_TRUE(processor.prepare(ChannelConfiguration(channels, 48000.0),
                                      ChannelConfiguration(channels, 48000.0)));
        const Signal<float> in = sine(channels, 12000, 440.0, 48000.0, 0.5f);
        out = stream(processor, in, 512);
        ASSERT_EQ(out.numChannels, channels);
        ASSERT_GT(out.numSamples, 4000);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < out.numSamples; ++i)
                ASSERT_NEAR(out[ch][i], in[ch][i], 1e-3f) << ch << " " << i;
    }
}

TEST(ClippingRepairer, CallsOutOfOrder)
{
    checkCallOrder<ClippingRepairer>();
}

TEST(ClickRemover, CallsOutOfOrder)
{
    checkCallOrder<ClickRemover>();
}

} // namespace
} // namespace kelm::audio

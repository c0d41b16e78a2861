/*
 * Feeds synthetic sine mixtures through HarmonicRemover and checks what comes out: block lengths,
 * remaining tone amplitudes, the tracked fundamental and the parameter rules. In most tests the
 * signal is built by tones, cut into blocks and rejoined by stream, and judged by amplitudeAt or
 * sample by sample. The remover is stateful, so the order of prepare, reset, setParameter and
 * process matters, and one test breaks that order on purpose. Parameter 5 switches between tracked
 * mode, which holds samples back, and zero latency, and several tests run both ways.
 */
#include "dsp/dormant/harmonic_remover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace kelm::audio
{
namespace
{

// Shared by the generator and the amplitude measurement, which must agree or the measured
// frequencies would shift. The 44100 Hz case checks frame sizes only and uses neither.
constexpr double rate = 48000.0;

// Sum of sines (frequency, amplitude) on every channel, channel c shifted by c radians.
Signal<float> tones(int channels, int samples, const std::vector<std::pair<double, float>>& partials)
{
    // Starts from silence because the partials are added on top of each other.
    Signal<float> s(channels, samples, 0.0f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            for (const auto& [frequency, amplitude] : partials)
                s[ch][i] += amplitude *
                            static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / rate + ch));
    return s;
}

Signal<float> stream(HarmonicRemover& remover, const Signal<float>& signal, int block)
{
    // Starts with zero samples, so if no call yields output the caller still gets the right
    // channel count and an empty length.
    Signal<float> out(signal.numChannels, 0);
    // Only whole blocks are fed and a shorter tail is dropped: 48000 samples in blocks of 1024
    // give 46 calls and 47104 samples.
    for (int start = 0; start + block <= signal.numSamples; start += block)
    {
        const Signal<float> part = remover.process(signal.getSamples(start, block));
        // Tracked mode returns empty blocks until enough input has gathered. These are skipped,
        // and the first non-empty part replaces the empty start instead of being joined to it.
        if (part.numSamples > 0)
            out = out.numSamples > 0 ? concatenate(out, part) : part;
    }
    return out;
}

// Amplitude of one frequency over [start, start + count) of a channel.
float amplitudeAt(const Signal<float>& s, int channel, double frequency, int start, int count)
{
    // Correlates the samples with a cosine and a sine, so the phase of the tone, including the
    // per-channel shift, drops out of the magnitude. Over 48000 samples, one second, whole-hertz
    // tones complete full cycles and do not leak into each other.
    double re = 0.0;
    double im = 0.0;
    for (int i = start; i < start + count; ++i)
    {
        re += s[channel][i] * std::cos(2.0 * std::numbers::pi * frequency * i / rate);
        im += s[channel][i] * std::sin(2.0 * std::numbers::pi * frequency * i / rate);
    }
    // A sine of amplitude A correlates to A * count / 2, hence the factor 2 / count.
    return static_cast<float>(2.0 * std::hypot(re, im) / count);
}

void prepare(HarmonicRemover& remover, int channels, double sampleRate = rate)
{
    // A failed assertion leaves only this helper, so reset is skipped but the calling test carries
    // on.
    ASSERT_TRUE(remover.prepare(ChannelConfiguration(channels, sampleRate),
                                ChannelConfiguration(channels, sampleRate)));
    remover.reset();
}

TEST(HarmonicRemover, FrameSizesAndHops)
{
    for (double sampleRate : {48000.0, 44100.0})
    {
        HarmonicRemover remover;
        prepare(remover, 1, sampleRate);
        EXPECT_EQ(remover.getAnalysisSize(), 4096);
        EXPECT_EQ(remover.getHopSize(), 2048);
    }
    HarmonicRemover remover;
    prepare(remover, 2);
    LatencyInfo info;
    remover.getLatency(info);
    EXPECT_EQ(info.outputDelay, 2048);
    // Four calls deliver exactly 2048 samples and still produce nothing; the fifth, at 2560,
    // releases one hop of 2048 and leaves 512 waiting.
    for (int call = 0; call < 4; ++call)
        EXPECT_EQ(remover.process(Signal<float>(2, 512, 0.1f)).numSamples, 0) << call;
    const Signal<float> fifth = remover.process(Signal<float>(2, 512, 0.1f));
    EXPECT_EQ(fifth.numSamples, 2048);
    EXPECT_EQ(fifth.numChannels, 2);

    remover.setParameter(5, 1.0f, false); // zero latency: every call returns its own length
    remover.getLatency(info);
    EXPECT_EQ(info.outputDelay, 0);
    // The 512 samples left over from tracked mode come out ahead of the first zero latency block,
    // so switching modes loses no audio: 100 + 512 = 612.
    EXPECT_EQ(remover.process(Signal<float>(2, 100, 0.1f)).numSamples, 100 + 512);
    EXPECT_EQ(remover.process(Signal<float>(2, 3000, 0.1f)).numSamples, 3000);
    EXPECT_EQ(remover.process(Signal<float>(2, 0)).numSamples, 0);
}

TEST(HarmonicRemover, OddHarmonicsAreRemovedAndOthersKept)
{
    // 50 Hz series with odd harmonics 1, 3, 5 and an unrelated 1 kHz tone (the 20th harmonic, even).
    const std::vector<std::pair<double, float>> partials{
        {50.0, 0.3f}, {150.0, 0.2f}, {250.0, 0.1f}, {1000.0, 0.2f}};
    const Signal<float> in = tones(2, 48000 * 4, partials);
    for (bool zeroLatency : {false, true})
    {
        SCOPED_TRACE(zeroLatency ? "zero latency" : "tracked");
        HarmonicRemover remover;
        prepare(remover, 2);
        remover.setParameter(0, 50.0f, false);
        // Three harmonics counted among the odd ones only (parameter 4) are numbers 1, 3 and 5,
        // which gives 50, 150 and 250 Hz.
        remover.setParameter(3, 3.0f, false);
        remover.setParameter(4, 1.0f, false);
        remover.setParameter(5, zeroLatency ? 1.0f : 0.0f, false);
        const Signal<float> out = stream(remover, in, 512);
        ASSERT_GT(out.numSamples, 48000 * 3);
        // Measures only the last second, after the filters and the tracker have had time to
        // settle.
        const int start = out.numSamples - 48000;
        for (int ch = 0; ch < 2; ++ch)
        {
            for (const auto& [frequency, amplitude] : partials)
            {
                const float left = amplitudeAt(out, ch, frequency, start, 48000);
                if (frequency < 1000.0)
                    EXPECT_LT(left, 0.1f * amplitude) << frequency;
                else
                    EXPECT_NEAR(left, amplitude, 0.02f) << frequency;
            }
            for (int i = 0; i < out.numSamples; ++i)
                ASSERT_TRUE(std::isfinite(out[ch][i]));
        }
        EXPECT_NEAR(remover.getFundamental(), 50.0f, 0.5f);
    }
}

TEST(HarmonicRemover, RemovedPartAndCleanedSignalAddUpToTheInput)
{
    const Signal<float> in = tones(1, 48000, {{100.0, 0.4f}, {200.0, 0.2f}, {730.0, 0.1f}});
    for (bool zeroLatency : {false, true})
    {
        HarmonicRemover cleaned;
        HarmonicRemover removed;
        for (HarmonicRemover* remover : {&cleaned, &removed})
        {
            prepare(*remover, 1);
            remover->setParameter(0, 100.0f, false);
            remover->setParameter(5, zeroLatency ? 1.0f : 0.0f, false);
        }
        // Parameter 6 makes this instance output what it takes away; all other settings match the
        // first one.
        removed.setParameter(6, 1.0f, false);
        const Signal<float> a = stream(cleaned, in, 1024);
        const Signal<float> b = stream(removed, in, 1024);
        ASSERT_EQ(a.numSamples, b.numSamples);
        ASSERT_GT(a.numSamples, 40000);
        // Comparing equal indices also shows that tracked output is not shifted: the delay appears
        // as empty returns, not as leading zeros.
        for (int i = 0; i < a.numSamples; ++i)
            ASSERT_NEAR(a[0][i] + b[0][i], in[0][i], 1e-6f) << i;
    }
}

TEST(HarmonicRemover, EstimateFollowsTheToneWithinTheDriftLimit)
{
    HarmonicRemover remover;
    prepare(remover, 1);
    remover.setParameter(0, 100.0f, false);
    // The limit is per second: 80 * 2048 / 48000 is about 3.41 Hz per hop, so the 2 Hz step from
    // 100 to 102 is accepted.
    remover.setParameter(2, 80.0f, false); // up to 3.4 Hz per hop
    const Signal<float> in = tones(1, 2048 * 12, {{102.0, 0.5f}});
    // Uses 11 of the 12 hops and keeps the last for the rejection check below.
    for (int hop = 0; hop < 11; ++hop)
        remover.process(in.getSamples(hop * 2048, 2048));
    const float followed = remover.getFundamental();
    EXPECT_NEAR(followed, 102.0f, 0.3f);

    // No drift allowed: every estimate is rejected and the value is pulled 30 % back to the nominal one.
    remover.setParameter(2, 0.0f, false);
    // With followed at 102, one rejected hop gives 30 + 71.4 = 101.4.
    remover.process(in.getSamples(11 * 2048, 2048));
    EXPECT_FLOAT_EQ(remover.getFundamental(), 0.3f * 100.0f + 0.7f * followed);

    remover.reset();
    EXPECT_EQ(remover.getFundamental(), 100.0f);
}

TEST(HarmonicRemover, ParameterConventions)
{
    HarmonicRemover remover;
    float low = 0.0f;
    float high = 0.0f;
    remover.getParameterRange(3, low, high);
    EXPECT_EQ(low, 1.0f);
    EXPECT_EQ(high, 96.0f);
    remover.setParameter(3, 7.4f, false);
    EXPECT_EQ(remover.getParameter(3), 7.0f);
    remover.setParameter(3, 500.0f, false); // stored as passed; only 96 harmonics are ever removed
    EXPECT_EQ(remover.getParameter(3), 500.0f);
    remover.setParameter(0, 1000.0f, false);
    EXPECT_EQ(remover.getParameter(0), 1000.0f);
    // The nominal value reaches the fundamental at once, even before prepare.
    EXPECT_EQ(remover.getFundamental(), 1000.0f);
    remover.setParameter(4, 0.7f, false);
    EXPECT_EQ(remover.getParameter(4), 1.0f);
    // Indices count from zero, so with odd harmonics only, index 2 is 2 * 2 + 1 = 5.
    EXPECT_EQ(remover.harmonicNumber(2), 5);
    // Valid indices run from 0 to 6, and the getter, the setter and the range query all throw
    // outside them.
    EXPECT_THROW(remover.getParameter(7), std::out_of_range);
    EXPECT_THROW(remover.setParameter(-1, 0.0f, false), std::out_of_range);
    EXPECT_THROW(remover.getParameterRange(7, low, high), std::out_of_range);

    prepare(remover, 1);
    remover.setParameter(0, 40.0f, false);
    const Signal<float> out = stream(remover, tones(1, 20480, {{40.0, 0.5f}, {3000.0, 0.2f}}), 2048);
    for (int i = 0; i < out.numSamples; ++i)
        ASSERT_TRUE(std::isfinite(out[0][i]));
}

TEST(HarmonicRemover, CallsOutOfOrder)
{
    // Before prepare and for blocks of another channel count nothing happens; after a prepare for fewer
    // channels without reset, the queues, filters and trackers of the old layout must not meet the new
    // blocks.
    for (const bool immediate : {false, true})
    {
        SCOPED_TRACE(immediate ? "zero latency" : "tracked");
        HarmonicRemover remover;
        remover.setParameter(5, immediate ? 1.0f : 0.0f, false);
        EXPECT_EQ(remover.process(tones(2, 4000, {{50.0, 0.3f}})).numSamples, 0); // before prepare
        prepare(remover, 3);
        EXPECT_EQ(remover.process(tones(2, 4000, {{50.0, 0.3f}})).numSamples, 0); // another channel count
        // 6000 is not a multiple of the 2048 hop, so tracked mode can still hold three-channel
        // samples when the layout changes.
        stream(remover, tones(3, 6000, {{50.0, 0.3f}, {100.0, 0.2f}}), 1000);
        // Calls prepare directly because the helper would also reset and hide the case under test.
        ASSERT_TRUE(remover.prepare(ChannelConfiguration(1, rate), ChannelConfiguration(1, rate)));
        const Signal<float> out = stream(remover, tones(1, 24000, {{50.0, 0.3f}, {1000.0, 0.2f}}), 1000);
        ASSERT_EQ(out.numChannels, 1);
        // 24000 samples go in; the margin leaves room for what tracked mode still holds at the
        // end.
        ASSERT_GT(out.numSamples, 16000);
        for (int i = 0; i < out.numSamples; ++i)
            ASSERT_TRUE(std::isfinite(out[0][i])) << i;
    }
}

} // namespace
} // namespace kelm::audio

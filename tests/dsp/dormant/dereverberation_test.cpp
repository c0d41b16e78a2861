/*
 * Drives the dereverberation at two levels: hand-made flat frames through processSpectrum, where a
 * bin's gain can be computed on paper, and blocks of samples through process, where energy, output
 * length and finiteness are compared. The processor carries a reverb estimate from frame to frame,
 * so results depend on how many frames came before. The shared fixture therefore prepares and
 * resets a processor, and the first frame after it meets no estimate. Tests of storage and
 * preparation build bare processors instead.
 */
#include "dsp/dormant/dereverberation.h"
#include "dsp/dormant/spectral_helpers.h"

#include "spectral_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace kelm::audio
{
namespace
{

using spectral_test::allFinite;
using spectral_test::makeNoise;
using spectral_test::runInBlocks;

constexpr double fs = 48000.0;
// A real transform of N samples has N / 2 + 1 bins, here 1024 / 2 + 1 = 513, spaced 48000 / 1024 =
// 46.875 Hz apart. Both this and the hop of 512 used below hold for fs only.
constexpr int bins = 513; // N = 1024 at 48 kHz

struct Prepared
{
    explicit Prepared(int channels = 1)
    {
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and does
        // not compile in a constructor. A failed prepare is reported, but the test goes on.
        EXPECT_TRUE(d.prepare(ChannelConfiguration(channels, fs), ChannelConfiguration(channels, fs)));
        d.reset();
    }
    Dereverberation d;
};

Signal<complex32> flatSpectrum(int channels, float magnitude)
{
    return Signal<complex32>(channels, bins, complex32{magnitude, 0.0f});
}

// Ratio of output to input magnitude, so phase is ignored. The input bin must not be zero.
float binGain(const Signal<complex32>& out, const Signal<complex32>& in, int ch, int bin)
{
    return std::hypot(out[ch][bin].re, out[ch][bin].im) / std::hypot(in[ch][bin].re, in[ch][bin].im);
}

TEST(Dereverberation, PrepareChoosesTwentyMillisecondFramesAndRefusesMismatches)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        int inChannels, outChannels;
        double inRate, outRate;
        bool accepted;
        int latency;
    };
    // Latency is one and a half frames, with the frame a power of two near 20 ms. At 48 kHz 960
    // samples give a frame of 1024 and a latency of 1024 + 512 = 1536; at 32 kHz 640 samples go
    // down to 512, giving 768; at 100 Hz a frame of 2 gives 3.
    const Case cases[] = {
        {2, 2, 48000.0, 48000.0, true, 1536}, {1, 1, 44100.0, 44100.0, true, 1536},
        {1, 1, 96000.0, 96000.0, true, 3072}, {1, 1, 32000.0, 32000.0, true, 768},
        {1, 1, 100.0, 100.0, true, 3},        {2, 1, 48000.0, 48000.0, false, 768},
        {1, 1, 48000.0, 44100.0, false, 768}, {1, 1, nan, nan, false, 768},
        {1, 1, 50.0, 50.0, false, 768}, // a frame of one sample has no hop
    };
    for (const Case& c : cases)
    {
        Dereverberation d;
        // An accepted prepare at 32 kHz comes first, so that a refused one can be seen to leave
        // the old latency of 768 in force, even though the new configuration has been stored.
        ASSERT_TRUE(d.prepare(ChannelConfiguration(1, 32000.0), ChannelConfiguration(1, 32000.0)));
        EXPECT_EQ(d.prepare(ChannelConfiguration(c.inChannels, c.inRate),
                            ChannelConfiguration(c.outChannels, c.outRate)),
                  c.accepted)
            << c.inRate << " Hz";
        EXPECT_EQ(d.inputConfiguration.numChannels, c.inChannels) << "stored even when refused";
        LatencyInfo info;
        d.getLatency(info);
        EXPECT_EQ(info.outputDelay, c.latency) << c.inRate << " Hz";
    }
}

TEST(Dereverberation, ParametersAreStoredAsPassed)
{
    Dereverberation d;
    float lo = 0, hi = 0;
    d.getParameterRange(Dereverberation::DecayTime, lo, hi);
    EXPECT_EQ(lo, 0.1f);
    EXPECT_EQ(hi, 12.0f);
    d.getParameterRange(Dereverberation::Bell2Bandwidth, lo, hi);
    EXPECT_EQ(lo, 0.1f);
    EXPECT_EQ(hi, 3.0f);

    d.setParameter(Dereverberation::DecayTime, 100.0f, false);
    EXPECT_EQ(d.getParameter(Dereverberation::DecayTime), 100.0f) << "no clamping";
    d.setParameter(Dereverberation::Invert, 0.6f, false);
    EXPECT_EQ(d.getParameter(Dereverberation::Invert), 1.0f);
    d.setParameter(Dereverberation::Invert, 0.5f, false);
    EXPECT_EQ(d.getParameter(Dereverberation::Invert), 0.0f);
    // Getter, setter and range query must all check the index, on both sides of the valid range.
    for (int index : {-1, 21})
    {
        EXPECT_THROW(d.getParameter(index), std::out_of_range);
        EXPECT_THROW(d.setParameter(index, 0.0f, true), std::out_of_range);
        EXPECT_THROW(d.getParameterRange(index, lo, hi), std::out_of_range);
    }
}

TEST(Dereverberation, SmoothingKernelIsANormalisedOddHannShape)
{
    Prepared p(2);
    struct Case
    {
        float smoothing;
        int taps;
    };
    // The tap count is odd so that the kernel has a centre bin. Widths too small to reach a
    // neighbour, negative ones included, give a single tap of 1, which leaves the values
    // unsmoothed.
    for (const Case c : {Case{0.0f, 1}, Case{7.8f, 1}, Case{7.9f, 3}, Case{100.0f, 25}, Case{-5.0f, 1}})
    {
        p.d.setParameter(Dereverberation::Smoothing, c.smoothing, false);
        const Signal<float> kernel = p.d.getSmoothingKernel();
        ASSERT_EQ(kernel.numSamples, c.taps) << c.smoothing;
        EXPECT_EQ(kernel.numChannels, 2);
        EXPECT_NEAR(kernel.sum()[1], 1.0f, 1e-6f);
        EXPECT_FLOAT_EQ(kernel[0][0], kernel[0][c.taps - 1]);
    }
}

TEST(Dereverberation, SteadyToneSettlesAtTheShareTheEstimateLeaves)
{
    Prepared p;
    // Without smoothing each bin stands alone, so the equaliser's slope across neighbouring bins
    // cannot blur the expected values below.
    p.d.setParameter(Dereverberation::Smoothing, 0.0f, false);
    p.d.setParameter(Dereverberation::EstimateLevel, -6.0f, false);
    p.d.setParameter(Dereverberation::ReverbOn, 0.0f, false);
    const Signal<complex32> in = flatSpectrum(1, 2.0f);
    const Signal<complex32> first = p.d.processSpectrum(in);
    EXPECT_FLOAT_EQ(binGain(first, in, 0, 100), 1.0f) << "the first frame sees no estimate";
    Signal<complex32> out;
    for (int frame = 0; frame < 200; ++frame)
        out = p.d.processSpectrum(in);
    // The estimate settles at 10^(-6 / 20) = 0.501 of the magnitude, which leaves 0.499 as the
    // direct share.
    EXPECT_NEAR(binGain(out, in, 0, 100), 1.0f - std::pow(10.0f, -6.0f / 20.0f), 1e-4f);

    // A peaking band of +8 dB lifts the estimate above the magnitude there: no direct share is left.
    p.d.setParameter(Dereverberation::EqualizerOn, 1.0f, false);
    // Centred exactly on bin 40, 1875 Hz. There the estimate is 8 - 6 = 2 dB above the magnitude,
    // about 1.26 times it, and the share must stop at 0 instead of turning negative.
    p.d.setParameter(Dereverberation::Bell1Freq, 40 * 46.875f, false);
    p.d.setParameter(Dereverberation::Bell1Gain, 8.0f, false);
    p.d.setParameter(Dereverberation::Bell1Bandwidth, 0.2f, false);
    for (int frame = 0; frame < 200; ++frame)
        out = p.d.processSpectrum(in);
    EXPECT_NEAR(binGain(out, in, 0, 40), 0.0f, 1e-4f);
    // Bands that were not set above must repeat the processor's defaults, or the expected lift at
    // bin 400 is wrong.
    const EqualizerBands bands{200.0f,  0.0f, 12.0f, 40 * 46.875f, 8.0f, 0.2f,
                               2000.0f, 0.0f, 1.0f,  5000.0f,      0.0f, 12.0f};
    const float lift = equalizerCurve(makeBinFrequencies(fs, 1024), bands)[0][400];
    EXPECT_NEAR(binGain(out, in, 0, 400), 1.0f - std::pow(10.0f, -6.0f / 20.0f) * lift, 1e-4f);
}

TEST(Dereverberation, EstimateFallsBySixtyDecibelsOverTheDecayTime)
{
    Prepared p(2);
    p.d.setParameter(Dereverberation::DecayTime, 1.0f, false);
    p.d.processSpectrum(flatSpectrum(2, 1.0f));
    // The factor for one hop of 512 samples: 0.001^(512 / 48000) is about 0.929.
    const double perHop = std::pow(0.001, 512.0 / fs);
    for (int hop = 1; hop <= 94; ++hop)
    {
        p.d.processSpectrum(flatSpectrum(2, 0.0f));
        // The absolute part of the tolerance matters late in the decay, where the estimate nears
        // 0.001.
        ASSERT_NEAR(p.d.getReverbEstimate()[1][300], std::pow(perHop, hop),
                    1e-5 + 1e-3 * std::pow(perHop, hop));
    }
    // 94 hops of 512 samples are one second: -60 dB.
    EXPECT_NEAR(20.0 * std::log10(p.d.getReverbEstimate()[0][7]), -60.0, 0.5);
}

TEST(Dereverberation, SwitchesAndInvertSetTheFinalGain)
{
    struct Case
    {
        bool directOn, reverbOn, invert;
        float expected;
    };
    // First frame after a reset, no smoothing: the whole magnitude is direct, so the gain is gD.
    const Case cases[] = {{false, false, false, 0.0f},
                          {false, false, true, 1.0f},
                          {true, false, false, 0.5f},
                          {true, false, true, 0.5f},
                          {false, true, false, 0.0f}};
    for (const Case& c : cases)
    {
        Prepared p;
        p.d.setParameter(Dereverberation::Smoothing, 0.0f, false);
        p.d.setParameter(Dereverberation::DirectGain, 20.0f * std::log10(0.5f), false);
        p.d.setParameter(Dereverberation::DirectOn, c.directOn, false);
        p.d.setParameter(Dereverberation::ReverbOn, c.reverbOn, false);
        p.d.setParameter(Dereverberation::Invert, c.invert, false);
        const Signal<complex32> in = flatSpectrum(1, 3.0f);
        const Signal<complex32> out = p.d.processSpectrum(in);
        EXPECT_NEAR(binGain(out, in, 0, 17), c.expected, 1e-6f) << c.directOn << c.reverbOn << c.invert;
    }
}

TEST(Dereverberation, ShortensAnExponentialTailAndKeepsTheOnsets)
{
    // Every 0.5 s a 10 ms burst followed by a noise tail that falls 60 dB in 1 s.
    const int period = 24000, burst = 480;
    const int length = 6 * period;
    Signal<float> input = makeNoise(1, length, 1.0f);
    for (int t = 0; t < length; ++t)
    {
        const int k = t % period;
        input[0][t] *= k < burst ? 1.0f : 0.3f * std::pow(0.001f, static_cast<float>(k - burst) / 48000.0f);
    }
    Prepared p;
    // Matches the decay of the synthetic tail, so the estimate can follow it.
    p.d.setParameter(Dereverberation::DecayTime, 1.0f, false);
    p.d.setParameter(Dereverberation::ReverbGain, -20.0f, false);
    // Blocks of 1000 samples do not line up with the hop of 512, so frames straddle block borders.
    const Signal<float> output = runInBlocks(p.d, input, 1000);
    ASSERT_TRUE(allFinite(output));

    auto energyDb = [](const Signal<float>& x, int from, int to)
    {
        // Keeps the logarithm finite for a silent range.
        double e = 1e-20;
        for (int t = from; t < std::min(to, x.numSamples); ++t)
            e += static_cast<double>(x[0][t]) * x[0][t];
        return 10.0 * std::log10(e);
    };
    // Starting at burst 1 keeps start - 512 inside the signal.
    for (int b = 1; b < 5; ++b)
    {
        const int start = b * period;
        const double tailIn = energyDb(input, start + 2400, start + period);
        const double tailOut = energyDb(output, start + 2400, start + period);
        const double onsetIn = energyDb(input, start, start + burst);
        // One hop wider on each side than the input range, so burst energy spread by overlapping
        // frames still counts.
        const double onsetOut = energyDb(output, start - 512, start + burst + 512);
        EXPECT_LT(tailOut, tailIn - 10.0) << "burst " << b;
        EXPECT_NEAR(onsetOut, onsetIn, 3.0) << "burst " << b;
    }
}

TEST(Dereverberation, SmoothingMayChangeOnAnotherThreadWhileProcessing)
{
    Prepared p(2);
    std::atomic<bool> done{false};
    std::thread changer(
        [&]
        {
            for (int i = 0; !done.load(); ++i)
                p.d.setParameter(Dereverberation::Smoothing, static_cast<float>(i % 101), false);
        });
    const Signal<float> out = runInBlocks(p.d, makeNoise(2, 48000, 0.5f), 512);
    // Must come before the join, as the changer loops until it sees the flag.
    done = true;
    changer.join();
    EXPECT_TRUE(allFinite(out));
    EXPECT_EQ(out.numSamples, (48000 - 1024 - 1) / 512 * 512);
}

TEST(Dereverberation, SilenceAndEmptyBlocksStayFinite)
{
    Prepared p(2);
    EXPECT_EQ(p.d.process(Signal<float>(2, 0)).numSamples, 0);
    const Signal<float> out = p.d.process(Signal<float>(2, 8192, 0.0f));
    // Output comes in whole hops: (8192 - 1024 - 1) / 512 = 13, and 13 x 512 = 6656.
    EXPECT_EQ(out.numSamples, 6656);
    for (int t = 0; t < out.numSamples; ++t)
        ASSERT_EQ(out[1][t], 0.0f) << t;
    // Noise after silence shows that frames of zero magnitude left nothing non-finite in the
    // carried state.
    EXPECT_TRUE(allFinite(p.d.process(makeNoise(2, 4096, 1.0f))));
}

} // namespace
} // namespace kelm::audio

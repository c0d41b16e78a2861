/*
 * Checks the denoiser on two levels: whole signals through process(), and single spectra pushed
 * straight into the frame stage, where expected gains and profiles can be worked out by hand. A
 * noise profile is learned, held or adapted according to the mode; offset and equalizer turn it
 * into a threshold, and each bin's gain follows from how far its magnitude exceeds that threshold.
 * Profile, level statistics and gain state persist from frame to frame, so most checks depend on
 * the order in which modes are set and frames are fed.
 */
#include "dsp/dormant/denoiser.h"
#include "dsp/dormant/spectral_helpers.h"

#include "spectral_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace kelm::audio
{
namespace
{

using spectral_test::allFinite;
using spectral_test::makeNoise;
using spectral_test::makeSine;
using spectral_test::rmsOf;
using spectral_test::runInBlocks;

constexpr double fs = 48000.0;
// A frame of N real samples has N / 2 + 1 bins: 2048 / 2 + 1 = 1025. Tests that use it must run at
// fs, or the spectrum size no longer fits the frame.
constexpr int bins = 1025; // N = 2048 at 48 kHz

// Frames fed one spectrum at a time, as the frame machine would.
struct Probe : Denoiser
{
    // EXPECT is used because the ASSERT macros return from the function and do not compile in a
    // constructor.
    explicit Probe(int channels = 1)
    {
        EXPECT_TRUE(prepare(ChannelConfiguration(channels, fs), ChannelConfiguration(channels, fs)));
        reset();
    }
    using Denoiser::processFrame;
    void frame(const Signal<complex32>& spectrum) { processFrame(spectrum, Signal<float>()); }
    // Learns a flat profile of the given magnitude and holds it; threshold = profile x offset.
    void holdFlatProfile(float magnitude, float offsetDb = 0.0f)
    {
        // The order matters: entering the learning mode restarts the average, so the single frame
        // alone sets the profile, and switching to hold then freezes it. Magnitude 2 with -6 dB
        // gives a threshold of 2 x 0.501 = 1.002.
        setParameter(ThresholdOffset, offsetDb, false);
        setParameter(Mode, learnProfile, false);
        frame(flat(magnitude));
        setParameter(Mode, holdProfile, false);
    }
    Signal<complex32> flat(float magnitude) const
    {
        // numChannels comes from the base class, so the spectrum matches the layout that the
        // constructor prepared.
        return Signal<complex32>(numChannels, bins, complex32{magnitude, 0.0f});
    }
};

float magnitudeOf(const Signal<complex32>& s, int ch, int bin)
{
    return std::hypot(s[ch][bin].re, s[ch][bin].im);
}

// The frame length is 40 ms taken to a power of two, and the latency is that length plus a
// quarter. At 48 kHz 1920 becomes 2048, giving 2048 + 512 = 2560; at 32 kHz 1280 becomes 1024,
// giving 1280; at 100 Hz 4 samples give 5. A rate of 50 Hz leaves only 2 samples and is refused,
// as are unequal channel counts, and a refused prepare reports a latency of 0.
TEST(Denoiser, PrepareChoosesFortyMillisecondFramesOfFourHops)
{
    struct Case
    {
        double rate;
        int outChannels;
        bool accepted;
        int latency;
    };
    const Case cases[] = {{48000.0, 1, true, 2560}, {44100.0, 1, true, 2560}, {32000.0, 1, true, 1280},
                          {100.0, 1, true, 5},      {50.0, 1, false, 0},      {48000.0, 2, false, 0}};
    for (const Case& c : cases)
    {
        Denoiser d;
        EXPECT_EQ(d.prepare(ChannelConfiguration(1, c.rate), ChannelConfiguration(c.outChannels, c.rate)),
                  c.accepted)
            << c.rate;
        LatencyInfo info;
        d.getLatency(info);
        EXPECT_EQ(info.outputDelay, c.latency) << c.rate;
    }
}

TEST(Denoiser, IntegerParametersRoundHalvesToEvenAndSwitchesReadBackAsOneOrZero)
{
    Denoiser d;
    struct Case
    {
        int index;
        float value, stored;
    };
    // The pair 1.5 and 2.5 tells the rules apart: halves go to the even neighbour, so both become
    // 2, while rounding halves up would turn 2.5 into 3. The same rule sends 0.5 to 0.
    const Case cases[] = {
        {Denoiser::Mode, 1.5f, 2.0f},
        {Denoiser::Mode, 2.5f, 2.0f},
        {Denoiser::Mode, 0.5f, 0.0f},
        {Denoiser::Mode, 1.4f, 1.0f},
        {Denoiser::RawMagnitudeLearning, 0.7f, 1.0f},
        {Denoiser::OutputNoise, 0.51f, 1.0f},
        {Denoiser::OutputNoise, 0.5f, 0.0f},
        {Denoiser::Release, 9000.0f, 9000.0f}, // no clamping
        {Denoiser::LowShelfGain, -10.0f, -10.0f},
    };
    for (const Case& c : cases)
    {
        d.setParameter(c.index, c.value, true);
        EXPECT_EQ(d.getParameter(c.index), c.stored) << c.index << " " << c.value;
    }
    float lo = 0, hi = 0;
    d.getParameterRange(Denoiser::OnsetSensitivity, lo, hi);
    EXPECT_EQ(hi, 100.0f);
    // These two values lie just outside the valid indices on either side, and each accessor has to
    // refuse them.
    for (int index : {-1, 22})
    {
        EXPECT_THROW(d.getParameter(index), std::out_of_range);
        EXPECT_THROW(d.setParameter(index, 0.0f, true), std::out_of_range);
        EXPECT_THROW(d.getParameterRange(index, lo, hi), std::out_of_range);
    }
}

TEST(Denoiser, ResampledProfileRepeatsChannelsAndStretchesBins)
{
    Signal<float> profile(2, 4);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4; ++i)
            profile[ch][i] = static_cast<float>(10 * ch + i);
    // Output bin i reads source bin i x 4 / 8, rounded down, so bin 5 takes bin 2. Channels wrap
    // around: the third output channel repeats the first source channel.
    const Signal<float> out = Denoiser::resampleProfile(profile, 3, 8);
    const float expected[3][8] = {
        {0, 0, 1, 1, 2, 2, 3, 3}, {10, 10, 11, 11, 12, 12, 13, 13}, {0, 0, 1, 1, 2, 2, 3, 3}};
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(out[ch][i], expected[ch][i]) << ch << " " << i;
    // An empty profile still yields the requested shape, filled with zeros, so callers can index
    // the result without a special case.
    const Signal<float> fromNothing = Denoiser::resampleProfile(Signal<float>(), 2, 5);
    EXPECT_EQ(fromNothing.numChannels, 2);
    EXPECT_EQ(fromNothing.numSamples, 5);
    EXPECT_EQ(fromNothing[1][4], 0.0f);
}

TEST(Denoiser, LearnsTheAverageMagnitudeThenHoldsItAcrossReset)
{
    Probe p(2);
    p.setParameter(Denoiser::ThresholdOffset, 6.0f, false);
    p.setParameter(Denoiser::Mode, Denoiser::learnProfile, false);
    for (float m : {1.0f, 3.0f, 5.0f})
        p.frame(p.flat(m));
    EXPECT_EQ(p.getLearnCount(), 3);
    p.setParameter(Denoiser::Mode, Denoiser::holdProfile, false);
    p.reset();
    EXPECT_FLOAT_EQ(p.getNoiseProfile()[1][400], 3.0f);
    // The average (1 + 3 + 5) / 3 = 3 raised by 6 dB gives about 5.99. Reading it after the reset
    // shows that the threshold survives along with the profile.
    EXPECT_NEAR(p.getThreshold()[0][9], 3.0f * std::pow(10.0f, 6.0f / 20.0f), 1e-5f);
    // Setting the learning mode again restarts the average.
    p.setParameter(Denoiser::Mode, Denoiser::learnProfile, false);
    EXPECT_EQ(p.getLearnCount(), 0);
    // A fresh average gives exactly 8. Had the three earlier frames still counted, the result
    // would be (1 + 3 + 5 + 8) / 4 = 4.25.
    p.frame(p.flat(8.0f));
    EXPECT_FLOAT_EQ(p.getNoiseProfile()[0][0], 8.0f);
}

TEST(Denoiser, EqualizerCurveShapesTheThreshold)
{
    Probe p;
    p.holdFlatProfile(2.0f, -6.0f);
    // Every band parameter with a value of its own, so that a swapped index shows.
    const EqualizerBands bands{150.0f,  9.0f, 18.0f, 900.0f,  -4.0f, 0.7f,
                               3000.0f, 5.0f, 1.5f,  9000.0f, -7.0f, 30.0f};
    const float values[] = {bands.lowShelfFreq,  bands.lowShelfGain,  bands.lowShelfSlope,
                            bands.bell1Freq,     bands.bell1Gain,     bands.bell1Bandwidth,
                            bands.bell2Freq,     bands.bell2Gain,     bands.bell2Bandwidth,
                            bands.highShelfFreq, bands.highShelfGain, bands.highShelfSlope};
    // Relies on the twelve band parameters having consecutive indices in the order of the values
    // array. Reordering the enumeration without the array breaks this loop.
    for (int i = 0; i < 12; ++i)
        p.setParameter(Denoiser::LowShelfFreq + i, values[i], false);
    p.setParameter(Denoiser::EqualizerOn, 1.0f, false);
    // The threshold is read only after a frame has been processed, so the new equalizer settings
    // have taken effect by then.
    p.processSpectrum(p.flat(1.0f));
    const Signal<float> curve = equalizerCurve(makeBinFrequencies(fs, 2048), bands);
    const float offset = 2.0f * std::pow(10.0f, -6.0f / 20.0f);
    // The tolerance scales with the expected value, so boosted and cut bins are held to the same
    // relative accuracy.
    for (int i = 0; i < bins; i += 8)
        ASSERT_NEAR(p.getThreshold()[0][i], offset * curve[0][i], 1e-5f * offset * curve[0][i])
            << "bin " << i;
    // Bins are 23.4 Hz apart, so this compares about 94 Hz, in the boosted low shelf, with 22.5
    // kHz, in the cut high shelf. Without such a difference, a denoiser that ignored the curve
    // could pass the loop above.
    EXPECT_GT(curve[0][4] / curve[0][960], 3.0f) << "the fixture's curve is not flat";

    p.setParameter(Denoiser::EqualizerOn, 0.0f, false);
    p.processSpectrum(p.flat(1.0f));
    EXPECT_FLOAT_EQ(p.getThreshold()[0][4], offset);
}

TEST(Denoiser, LearningPassesTheInputUnchanged)
{
    Denoiser d;
    ASSERT_TRUE(d.prepare(ChannelConfiguration(1, fs), ChannelConfiguration(1, fs)));
    d.reset();
    d.setParameter(Denoiser::Mode, Denoiser::learnProfile, false);
    const Signal<float> input = makeNoise(1, 20000, 0.5f);
    const Signal<float> out = runInBlocks(d, input, 4096);
    // Guards against a vacuous pass: with little or no output the error sum would say nothing.
    ASSERT_GT(out.numSamples, 16000);
    double error = 0.0, energy = 0.0;
    for (int t = 0; t < out.numSamples; ++t)
    {
        error += (out[0][t] - input[0][t]) * (out[0][t] - input[0][t]);
        energy += input[0][t] * input[0][t];
    }
    EXPECT_LT(std::sqrt(error / energy), 0.01);
}

// The gain is 1 - threshold / magnitude, but not below the floor. With a threshold of 1, magnitude
// 10 gives 0.9 and magnitude 1 gives 0, which the floor lifts to about 0.004. OutputNoise returns
// the complement, 0.1 and 0.996 for the same inputs.
TEST(Denoiser, GainIsTheShareAboveTheThresholdDownToTheFloor)
{
    struct Case
    {
        bool outputNoise;
        float magnitude, expectedGain;
    };
    const float floorGain = std::pow(10.0f, -48.0f / 20.0f);
    const Case cases[] = {{false, 1.0f, floorGain},       {false, 10.0f, 0.9f}, {false, 0.0f, 0.0f},
                          {true, 1.0f, 1.0f - floorGain}, {true, 10.0f, 0.1f},  {true, 1e9f, 0.0f}};
    for (const Case& c : cases)
    {
        Probe p;
        p.holdFlatProfile(1.0f);
        p.setParameter(Denoiser::ReductionFloor, -48.0f, false);
        p.setParameter(Denoiser::OutputNoise, c.outputNoise, false);
        Signal<complex32> in = p.flat(1.0f);
        // A purely imaginary value makes sure the gain depends on the magnitude and not on the
        // real part alone.
        in[0][300] = complex32{0.0f, c.magnitude};
        const Signal<complex32> out = p.processSpectrum(in);
        // For magnitude 0 there is no ratio to form, so the output itself is compared and must be
        // 0.
        const float gain =
            c.magnitude > 0.0f ? magnitudeOf(out, 0, 300) / c.magnitude : magnitudeOf(out, 0, 300);
        EXPECT_NEAR(gain, c.expectedGain, 1e-5f) << c.outputNoise << " " << c.magnitude;
    }
}

// With the threshold at 1, magnitude 1.3 asks for a gain of 0.3 / 1.3 = 0.23. Full sensitivity
// must reach it in one frame; with sensitivity 0 the long attack barely moves the state, and the
// -24 dB floor, about 0.063, decides the output.
TEST(Denoiser, OnsetsLetTheGainRiseWithinOneFrame)
{
    for (float sensitivity : {100.0f, 0.0f})
    {
        Probe p;
        p.holdFlatProfile(1.0f);
        p.setParameter(Denoiser::Attack, 500.0f, false);
        p.setParameter(Denoiser::OnsetSensitivity, sensitivity, false);
        p.processSpectrum(p.flat(1.0f)); // gain state 0
        const Signal<complex32> out = p.processSpectrum(p.flat(1.3f));
        const float gain = magnitudeOf(out, 0, 50) / 1.3f;
        if (sensitivity == 100.0f)
            EXPECT_NEAR(gain, 0.3f / 1.3f, 1e-5f) << "energy ratio 1.3 is above 1.2: the rise is immediate";
        else
            EXPECT_NEAR(gain, std::pow(10.0f, -24.0f / 20.0f), 1e-5f) << "a slow rise stays at the floor";
    }
}

// Mode stays at its default here, and the noise is kept as a separate signal so that its level
// before processing can be measured on its own.
TEST(Denoiser, AdaptingLowersTheNoiseFloorAndKeepsATone)
{
    const int length = 3 * 48000;
    const float toneAmplitude = 0.5f, frequency = 1000.0f;
    const Signal<float> noise = makeNoise(1, length, 0.1f);
    const Signal<float> input = makeSine(1, length, fs, toneAmplitude, frequency) + noise;
    Denoiser d;
    ASSERT_TRUE(d.prepare(ChannelConfiguration(1, fs), ChannelConfiguration(1, fs)));
    d.reset();
    const Signal<float> out = runInBlocks(d, input, 2048);
    ASSERT_TRUE(allFinite(out));

    // The last second: the tone by projection, the rest as residual noise.
    const int from = out.numSamples - 48000, count = 48000;
    // One second holds exactly 1000 periods of the tone, so sine and cosine are orthogonal over
    // the range and each sum is half the amplitude times count. Scaling by 2 / count recovers the
    // parts, and their hypotenuse is the amplitude whatever the phase.
    double c = 0.0, s = 0.0;
    for (int t = from; t < from + count; ++t)
    {
        const double w = 2.0 * std::numbers::pi * frequency * t / fs;
        c += out[0][t] * std::cos(w);
        s += out[0][t] * std::sin(w);
    }
    c *= 2.0 / count;
    s *= 2.0 / count;
    EXPECT_NEAR(20.0 * std::log10(std::hypot(c, s) / toneAmplitude), 0.0, 1.0);
    // Subtracting the fitted tone needs the same absolute time, from + i, as the projection;
    // restarting at 0 would be correct only if from fell on a whole period.
    Signal<float> residual(1, count);
    for (int i = 0; i < count; ++i)
    {
        const double w = 2.0 * std::numbers::pi * frequency * (from + i) / fs;
        residual[0][i] = out[0][from + i] - static_cast<float>(c * std::cos(w) + s * std::sin(w));
    }
    // Measured over the same samples as the residual, which works because the output is not
    // shifted against the input.
    const float noiseIn = rmsOf(noise, 0, from, count);
    EXPECT_LT(20.0f * std::log10(rmsOf(residual, 0, 0, count) / noiseIn), -10.0f);
}

TEST(Denoiser, AdaptingStatisticsFollowTheLevelInDecibels)
{
    // The profile is 10^0.94 x 10^((mean - 4 x max(spread, 4.7 dB)) / 20) of running level statistics in dB,
    // whose coefficient c = 1 - 0.5^(hop / T) has T = min(AdaptationTime, time since reset): c = 1 on the
    // first frame after a reset (spread 4.7 dB: the profile is the level itself), 1/2 on the second.
    const double hop = 512.0 / fs;
    auto profileDb = [](const Probe& d) { return 20.0 * std::log10(d.getNoiseProfile()[0][100]); };
    // The factor 10^0.94 is 18.8 dB, exactly 4 x 4.7, so at the minimum spread both terms cancel
    // and the profile equals the mean level.
    auto expectedDb = [](double mean, double variance)
    { return 18.8 + mean - 4.0 * std::max(std::sqrt(variance), 4.7); };
    struct Step
    {
        double levelDb; // flat magnitude of the next frame
        double meanDb;  // statistics after it
        double variance;
    };
    // Deviations are taken from the updated mean: a 12 dB step moves the mean by 6 and leaves 6.
    // The variance becomes 29.05, the spread 5.39, and the profile 18.8 - 14 - 21.56 = -16.76 dB.
    // In the third case the variance halves to 11.05, but the spread is held at 4.7 and the
    // profile stays at -20 dB.
    const double first = -20.0;
    // +12 dB on the second frame: mean half-way, deviation 6 dB (variance (22.09 + 36) / 2). +40 dB: the
    // squared deviation 400 is capped at 56.
    const std::vector<std::vector<Step>> cases{
        {{first, first, 22.09}, {first + 12.0, first + 6.0, (22.09 + 36.0) / 2.0}},
        {{first, first, 22.09}, {first + 40.0, first + 20.0, (22.09 + 56.0) / 2.0}},
        {{first, first, 22.09}, {first, first, 22.09 / 2.0}}};
    for (const auto& steps : cases)
    {
        // Each case needs its own Probe, since the coefficient of 1 applies only to the first
        // frame after a reset.
        Probe d;
        d.setParameter(Denoiser::Mode, Denoiser::adaptProfile, false);
        d.setParameter(Denoiser::RawMagnitudeLearning, 1.0f, false);
        for (const Step& step : steps)
        {
            d.frame(d.flat(static_cast<float>(std::pow(10.0, step.levelDb / 20.0))));
            EXPECT_NEAR(profileDb(d), expectedDb(step.meanDb, step.variance), 1e-3) << step.levelDb;
        }
    }

    // Past the adaptation time the coefficient stays at 1 - 0.5^(hop / AdaptationTime); a magnitude of 0
    // counts as -100 dB; reset starts the statistics again.
    Probe d;
    d.setParameter(Denoiser::Mode, Denoiser::adaptProfile, false);
    d.setParameter(Denoiser::RawMagnitudeLearning, 1.0f, false);
    d.setParameter(Denoiser::AdaptationTime, 0.1f, false);
    // 0.5 / 0.01067 truncates to 46 frames, about 0.49 s, well past the adaptation time of 0.1 s.
    const int frames = static_cast<int>(0.5 / hop);
    for (int i = 0; i < frames; ++i)
        d.frame(d.flat(0.1f));
    ASSERT_GT(d.getElapsedTime(), 0.1f);
    EXPECT_NEAR(profileDb(d), -20.0, 1e-3); // steady: the spread has fallen below 4.7 dB
    d.frame(d.flat(0.0f));
    // hop / 0.1 is 0.107, so c is about 0.071 and a single silent frame pulls the mean only from
    // -20 to about -25.7 dB. The spread, about 2 dB, stays under its minimum, so the profile
    // equals that mean.
    const double c = 1.0 - std::pow(0.5, hop / 0.1);
    const double mean = c * -100.0 + (1.0 - c) * -20.0;
    // The variance had decayed to almost 0 over the steady frames; the squared deviation is capped at 56.
    EXPECT_NEAR(profileDb(d), expectedDb(mean, c * 56.0 + (1.0 - c) * 0.0), 0.05);
    d.reset();
    d.frame(d.flat(0.5f));
    EXPECT_NEAR(profileDb(d), 20.0 * std::log10(0.5), 1e-3);
    // After one frame the elapsed time is a single hop, which is what makes the coefficient 1/2 on
    // the second frame.
    EXPECT_NEAR(d.getElapsedTime(), hop, 1e-6);
}

// No profile is set beforehand, and the same denoiser gets silence and then noise, so a NaN or
// infinity stored during silence would show up in the second result. Blocks of 6000 samples exceed
// the 2048-sample frame, so each call has complete frames to process.
TEST(Denoiser, SilenceAndUnsetProfilesStayFinite)
{
    for (int mode : {0, 1, 2})
    {
        Denoiser d;
        ASSERT_TRUE(d.prepare(ChannelConfiguration(2, fs), ChannelConfiguration(2, fs)));
        d.reset();
        d.setParameter(Denoiser::Mode, static_cast<float>(mode), false);
        EXPECT_EQ(d.process(Signal<float>()).numSamples, 0);
        EXPECT_TRUE(allFinite(d.process(Signal<float>(2, 6000, 0.0f)))) << mode;
        EXPECT_TRUE(allFinite(d.process(makeNoise(2, 6000, 1.0f)))) << mode;
    }
}

} // namespace
} // namespace kelm::audio

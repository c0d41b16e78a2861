/*
 * Exercises two block processors: one keeps the noise of a signal and drops its steady tones, the
 * other puts synthetic noise of like level and spectrum in place of that noise. Test signals go
 * through prepare, reset and process, and the output is measured by tone correlation, RMS and band
 * energy. Output comes in whole hops, so a call may return fewer samples than it was given, or
 * none. The resynthesis must release as many samples as a decomposition fed the same blocks. Its
 * envelope steps are also checked alone, through a subclass that exposes them.
 */
#include "dsp/dormant/noise_resynthesizer.h"
#include "dsp/dormant/signal_decomposition.h"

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

// Amplitude of the component at frequency in samples [from, from + count).
double toneAmplitude(const Signal<float>& x, int from, int count, double frequency)
{
    // Correlating with both cosine and sine makes the result independent of the tone's phase. Over
    // whole periods a tone of amplitude A gives hypot(c, s) = A * count / 2, hence the factor 2 /
    // count.
    double c = 0.0, s = 0.0;
    for (int t = from; t < from + count; ++t)
    {
        const double w = 2.0 * std::numbers::pi * frequency * t / fs;
        c += x[0][t] * std::cos(w);
        s += x[0][t] * std::sin(w);
    }
    return 2.0 * std::hypot(c, s) / count;
}

double db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

TEST(SignalDecomposition, PrepareTakesTheNextPowerOfTwoAboveFortyMilliseconds)
{
    struct Case
    {
        double rate;
        int outChannels;
        bool accepted;
        int latency;
    };
    // Forty milliseconds are 1920, 1764 and 1280 samples at the first three rates, which all round
    // up to N = 2048. The delay is N + N / 4 = 2560. At 75 Hz, 3 samples round up to 4 and the
    // delay is 4 + 1 = 5.
    const Case cases[] = {{48000.0, 2, true, 2560}, {44100.0, 2, true, 2560}, {32000.0, 2, true, 2560},
                          {75.0, 2, true, 5},       {50.0, 2, false, 0},      {48000.0, 1, false, 0}};
    for (const Case& c : cases)
    {
        SignalDecomposition d;
        EXPECT_EQ(d.prepare(ChannelConfiguration(2, c.rate), ChannelConfiguration(c.outChannels, c.rate)),
                  c.accepted)
            << c.rate;
        // The latency is also read after a refused prepare, where it has to be 0.
        LatencyInfo info;
        d.getLatency(info);
        EXPECT_EQ(info.outputDelay, c.latency) << c.rate;
    }
    SignalDecomposition d;
    float lo = 0, hi = 0;
    // There are no parameters, so even index 0 is out of range.
    EXPECT_THROW(d.getParameterRange(0, lo, hi), std::out_of_range);
    EXPECT_THROW(d.setParameter(0, 0.0f, false), std::out_of_range);
}

TEST(SignalDecomposition, SplitsASteadyToneFromNoise)
{
    const int length = 2 * 48000;
    const double frequency = 3000.0;
    const Signal<float> noise = makeNoise(1, length, 0.1f);
    const Signal<float> input = makeSine(1, length, fs, 0.3f, static_cast<float>(frequency)) + noise;
    SignalDecomposition d;
    ASSERT_TRUE(d.prepare(ChannelConfiguration(1, fs), ChannelConfiguration(1, fs)));
    d.reset();
    // 3000 is not a multiple of the 512-sample hop, so the returned blocks differ in length and
    // the hop boundaries drift against the block boundaries.
    const Signal<float> noisePart = runInBlocks(d, input, 3000);
    ASSERT_TRUE(allFinite(noisePart));
    // The first second is left out so that the start-up of the separation does not count in the
    // levels.
    const int from = 48000, count = noisePart.numSamples - from;
    ASSERT_GT(count, 40000);

    // The noise part carries the noise but not the tone; what it leaves out is the tone.
    Signal<float> tonalPart(1, noisePart.numSamples);
    // Output sample t belongs to input sample t once the blocks are joined, so a plain subtraction
    // gives the part that was removed. Any offset between the two would leave noise and tone in
    // the difference.
    for (int t = 0; t < noisePart.numSamples; ++t)
        tonalPart[0][t] = input[0][t] - noisePart[0][t];
    // -20 dB means that less than 0.03 of the tone's 0.3 amplitude may remain.
    EXPECT_LT(db(toneAmplitude(noisePart, from, count, frequency) / 0.3), -20.0);
    EXPECT_NEAR(db(toneAmplitude(tonalPart, from, count, frequency) / 0.3), 0.0, 0.5);
    EXPECT_NEAR(db(rmsOf(noisePart, 0, from, count) / rmsOf(noise, 0, from, count)), 0.0, 1.5);

    const Signal<float> component = d.getComponentMagnitude();
    EXPECT_EQ(component.numChannels, 1);
    // One value per bin of a 2048-point real transform: 2048 / 2 + 1.
    EXPECT_EQ(component.numSamples, 1025);
}

TEST(SignalDecomposition, SilentBinsStaySilent)
{
    SignalDecomposition d;
    ASSERT_TRUE(d.prepare(ChannelConfiguration(2, fs), ChannelConfiguration(2, fs)));
    d.reset();
    const Signal<float> out = d.process(Signal<float>(2, 20000, 0.0f));
    // The integer division counts the completed hops: 17951 / 512 = 35, so 17920 samples. The
    // extra 1 means that exactly 2560 input samples still release nothing and the 2561st releases
    // the first hop.
    EXPECT_EQ(out.numSamples, (20000 - 2048 - 1) / 512 * 512);
    // The comparison is exact, and a NaN from dividing zero by zero would fail it as well.
    for (int t = 0; t < out.numSamples; ++t)
        ASSERT_EQ(out[0][t], 0.0f) << t;
}

// A resynthesizer that is prepared and reset on construction. The check is an EXPECT because the
// ASSERT macros return from the function and cannot be used in a constructor.
struct Resynthesizer
{
    explicit Resynthesizer(int channels = 1)
    {
        EXPECT_TRUE(r.prepare(ChannelConfiguration(channels, fs), ChannelConfiguration(channels, fs)));
        r.reset();
    }
    NoiseResynthesizer r;
};

TEST(NoiseResynthesizer, InterfaceFollowsItsDecomposition)
{
    NoiseResynthesizer r;
    // Input and output must agree in channel count and in rate; each of these two calls breaks one
    // of the conditions.
    EXPECT_FALSE(r.prepare(ChannelConfiguration(2, fs), ChannelConfiguration(1, fs)));
    EXPECT_FALSE(r.prepare(ChannelConfiguration(1, fs), ChannelConfiguration(1, 44100.0)));
    EXPECT_EQ(r.process(makeNoise(2, 10000, 1.0f)).numSamples, 0) << "unprepared decomposition";
    EXPECT_THROW(r.getParameter(0), std::out_of_range);

    Resynthesizer p;
    LatencyInfo info;
    p.r.getLatency(info);
    EXPECT_EQ(info.outputDelay, 2560);
    // 2000 samples are fewer than the 2561 that the first hop needs.
    EXPECT_EQ(p.r.process(makeNoise(1, 2000, 1.0f)).numSamples, 0) << "no completed hop yet";
}

TEST(NoiseResynthesizer, ReturnsAsManySamplesAsTheDecompositionForAnyBlockLength)
{
    const Signal<float> input = makeNoise(2, 40000, 0.2f);
    // 30000 samples release more hops than one synthetic frame holds.
    for (int blockSize : {100, 1536, 30000})
    {
        // Blocks of 100 are shorter than a hop, so many calls return nothing, while a first block
        // of 30000 releases 54 hops, or 27648 samples, at once.
        Resynthesizer p(2);
        SignalDecomposition reference;
        reference.prepare(ChannelConfiguration(2, fs), ChannelConfiguration(2, fs));
        reference.reset();
        for (int start = 0; start < input.numSamples; start += blockSize)
        {
            const Signal<float> block =
                input.getSamples(start, std::min(blockSize, input.numSamples - start));
            const Signal<float> out = p.r.process(block);
            // The reference gets the same blocks in step, so the lengths can be compared call by
            // call. The samples themselves differ because the resynthesized noise is synthetic.
            ASSERT_EQ(out.numSamples, reference.process(block).numSamples) << blockSize;
            ASSERT_TRUE(allFinite(out)) << blockSize;
        }
    }
}

TEST(NoiseResynthesizer, NoiseFollowsTheLevelAndSpectralShapeOfTheInputNoise)
{
    // Low-pass noise plus a loud steady tone: the resynthesis has the noise's level and tilt, not the tone.
    const int length = 4 * 48000;
    const double frequency = 5000.0;
    Signal<float> noise = makeNoise(1, length, 0.2f);
    // Running upwards in place makes this a recursive filter, since x[t - 1] is already filtered.
    // Its gain is 1 / 0.1 = 10 at 0 Hz and 1 / 1.9 at half the sample rate, a tilt of about 25 dB.
    for (int t = 1; t < length; ++t)
        noise[0][t] += 0.9f * noise[0][t - 1];
    const Signal<float> input = noise + makeSine(1, length, fs, 1.0f, static_cast<float>(frequency));
    Resynthesizer p;
    const Signal<float> out = runInBlocks(p.r, input, 2048);
    ASSERT_TRUE(allFinite(out));

    // Measures the last 65536 samples, a power of two for the transform; the check below makes
    // sure that more than a second of start-up is skipped.
    const int size = 65536, from = out.numSamples - size;
    ASSERT_GT(from, 48000);
    EXPECT_NEAR(db(rmsOf(out, 0, from, size) / rmsOf(noise, 0, from, size)), 0.0, 2.0);

    RealFft fft;
    auto bandDb = [&](const Signal<float>& x, double lowHz, double highHz)
    {
        // Sums the unscaled energy of the bins from lowHz up to but not including highHz, with
        // bins fs / size = 0.73 Hz apart. Only differences between bands are used, so the missing
        // scale cancels.
        const Signal<complex32> spectrum = fft.forward(x.getSamples(from, size));
        double e = 0.0;
        for (int k = static_cast<int>(lowHz * size / fs); k < static_cast<int>(highHz * size / fs); ++k)
            e += spectrum[0][k].re * spectrum[0][k].re + spectrum[0][k].im * spectrum[0][k].im;
        return 10.0 * std::log10(e);
    };
    const double tiltIn = bandDb(noise, 300.0, 3000.0) - bandDb(noise, 12000.0, 23000.0);
    const double tiltOut = bandDb(out, 300.0, 3000.0) - bandDb(out, 12000.0, 23000.0);
    // Without a clear tilt in the input, a flat output could pass the next check.
    EXPECT_GT(tiltIn, 10.0);
    EXPECT_NEAR(tiltOut, tiltIn, 3.0);
    // No peak at the tone over the bands beside it (the input's tone stands 30 dB above them).
    const double beside = 0.5 * (bandDb(out, 4500.0, 4700.0) + bandDb(out, 5300.0, 5500.0));
    // All three bands are 200 Hz wide, so their energies compare directly, and averaging the bands
    // on either side cancels the local slope of the noise.
    EXPECT_LT(bandDb(out, 4900.0, 5100.0) - beside, 1.5) << "no tone";
    EXPECT_GT(bandDb(input, 4900.0, 5100.0) - beside, 20.0);
}

// The envelope steps of the resynthesis, reached through a subclass.
struct EnvelopeProbe : NoiseResynthesizer
{
    explicit EnvelopeProbe(int channels)
    {
        EXPECT_TRUE(prepare(ChannelConfiguration(channels, fs), ChannelConfiguration(channels, fs)));
    }
    using NoiseResynthesizer::applyEnvelope;
    using NoiseResynthesizer::measureEnvelope;
};

TEST(NoiseResynthesizer, EnvelopeStepsOverTheSyntheticFrame)
{
    EnvelopeProbe p(2);
    // 128-sample steps: a 512-sample part gives 4 values (its RMS per step), 1536 gives 12, 100 none.
    Signal<float> part(2, 1536, 0.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int t = 0; t < 1536; ++t)
            part[ch][t] = ((t / 128) % 3 + 1) * (ch + 1) * (t % 2 ? 0.1f : -0.1f);
    // The alternating sign keeps the magnitude constant within a step, so the RMS equals it:
    // channel 1 at k = 4 has (4 % 3 + 1) * 0.2 = 0.4.
    const Signal<float> envelope = p.measureEnvelope(part);
    ASSERT_EQ(envelope.numSamples, 12);
    ASSERT_EQ(envelope.numChannels, 2);
    for (int k = 0; k < 12; ++k)
        EXPECT_FLOAT_EQ(envelope[1][k], (k % 3 + 1) * 0.2f) << k;
    EXPECT_EQ(p.measureEnvelope(part.getSamples(0, 512)).numSamples, 4);
    EXPECT_EQ(p.measureEnvelope(part.getSamples(0, 100)).numSamples, 0);

    // Over a frame of N = 2048 ones the result is the gain itself.
    const Signal<float> ones(2, 2048, 1.0f);
    struct Case
    {
        std::vector<float> values;
        int stepLength; // S = N / F
    };
    // The step length rounds down: 2048 / 12 gives 170, which leaves the last 8 samples outside
    // every step.
    for (const Case& c : {Case{{1.0f, 2.0f, 4.0f, 8.0f}, 512}, Case{std::vector<float>(12, 0.5f), 170},
                          Case{std::vector<float>(16, 0.25f), 128}, Case{{0.5f, 0.0f, 2.0f, 2.0f}, 512}})
    {
        const int steps = static_cast<int>(c.values.size());
        SCOPED_TRACE(testing::Message() << steps << " steps");
        Signal<float> env(2, steps);
        for (int ch = 0; ch < 2; ++ch)
            std::copy(c.values.begin(), c.values.end(), env[ch]);
        const Signal<float> gain = p.applyEnvelope(ones, env);
        ASSERT_TRUE(allFinite(gain));
        for (int k = 0; k < steps; ++k)
        {
            const double from = c.values[static_cast<size_t>(k)];
            // The last step has no successor, so it aims at its own value and the ratio of 1 holds
            // the gain.
            const double to = c.values[static_cast<size_t>(std::min(k + 1, steps - 1))];
            // Checks the first, middle and last sample of a step. From 1 to 2 over 512 samples the
            // middle is 2^0.5 = 1.414. From 0.5 to 0 only the first sample keeps 0.5, since pow(0,
            // 0) is 1 and later powers of 0 are 0.
            for (const int s : {0, c.stepLength / 2, c.stepLength - 1})
            {
                // Geometric from one value towards the next; the last step holds; a silent step stays silent.
                const double expected =
                    from > 0.0 ? from * std::pow(to / from, static_cast<double>(s) / c.stepLength) : 0.0;
                EXPECT_NEAR(gain[1][k * c.stepLength + s], expected, 1e-5 * (1.0 + expected))
                    << k << " " << s;
            }
        }
        // F x S samples are shaped (2040 of 2048 for F = 12); the rest stays silent.
        for (int t = steps * c.stepLength; t < 2048; ++t)
            ASSERT_EQ(gain[0][t], 0.0f) << t;
    }
}

} // namespace
} // namespace kelm::audio

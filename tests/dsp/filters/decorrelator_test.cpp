/*
 * Checks a filter designer that turns one magnitude spectrum into a FIR filter per channel, alike
 * in magnitude but different in phase. Preparing it fixes the filter length, the FFT size and the
 * phase spectra; makeFilters then combines those phases with the magnitude it is given. Phases are
 * compared bit by bit, while the filters are transformed back to measure their magnitude and their
 * correlation with each other. The more costly checks share a single designer prepared for four
 * channels at 48 kHz.
 */
#include "dsp/filters/decorrelator.h"

#include "dsp/convolver/real_fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace kelm::audio
{
namespace
{

TEST(Decorrelator, LengthsPerSampleRate)
{
    struct Case
    {
        double sampleRate;
        int length, fftSize;
    };
    // The length is 0.1 s of samples, such as 4800 at 48 kHz. The FFT size is a power of two more
    // than three times as long.
    for (const Case& c : {Case{44100.0, 4410, 16384}, Case{48000.0, 4800, 16384}, Case{96000.0, 9600, 32768}})
    {
        Decorrelator d;
        d.prepare(ChannelConfiguration(1, c.sampleRate), 0.1f, 0.6f);
        EXPECT_EQ(d.getLength(), c.length) << c.sampleRate;
        EXPECT_EQ(d.getFftSize(), c.fftSize) << c.sampleRate;
        EXPECT_EQ(d.getPhases().numChannels, 1);
        EXPECT_EQ(d.getPhases().numSamples, c.fftSize / 2 + 1);
        // The magnitude needs one value per bin, so its length comes from getNumBins and not from
        // the filter length.
        const Signal<float> fir = d.makeFilters(Signal<float>(1, d.getNumBins(), 1.0f));
        EXPECT_EQ(fir.numChannels, 1);
        EXPECT_EQ(fir.numSamples, c.length);
    }
}

// Holds one Decorrelator for all tests of the suite, so that the phases are prepared only once.
// The tests may only read it and make filters: another prepare on it would change what the tests
// after it see.
class PreparedDecorrelator : public ::testing::Test
{
  protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int numChannels = 4;

    static void SetUpTestSuite()
    {
        decorrelator = new Decorrelator;
        decorrelator->prepare(ChannelConfiguration(numChannels, sampleRate), 0.1f, 0.6f);
    }
    static void TearDownTestSuite()
    {
        delete decorrelator;
        decorrelator = nullptr;
    }

    // Samples a magnitude curve at the bin frequencies k * sampleRate / fftSize: bin 1 is at 2.93
    // Hz and the last bin, 8192, at 24000 Hz. A single channel is enough, as makeFilters applies
    // it to every prepared channel.
    static Signal<float> magnitude(const std::function<double(double)>& shape)
    {
        const int bins = decorrelator->getNumBins();
        Signal<float> m(1, bins);
        for (int k = 0; k < bins; ++k)
            m[0][k] = static_cast<float>(shape(k * sampleRate / decorrelator->getFftSize()));
        return m;
    }

    static Decorrelator* decorrelator;
};
Decorrelator* PreparedDecorrelator::decorrelator = nullptr;

TEST_F(PreparedDecorrelator, EqualSettingsGiveEqualPhasesAndChannelsDiffer)
{
    Decorrelator other;
    other.prepare(ChannelConfiguration(numChannels, sampleRate), 0.1f, 0.6f);
    const Signal<float>& a = decorrelator->getPhases();
    const Signal<float>& b = other.getPhases();
    ASSERT_EQ(a.numChannels, numChannels);
    ASSERT_EQ(b.numSamples, a.numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        // Bitwise equality shows that a second instance with the same settings reproduces the
        // phases exactly, not just closely.
        EXPECT_EQ(std::memcmp(a[ch], b[ch], sizeof(float) * a.numSamples), 0) << ch;
        // The bounds lie just outside pi, so a phase of pi rounded to float still passes.
        for (int i = 0; i < a.numSamples; ++i)
            ASSERT_TRUE(a[ch][i] >= -3.1416f && a[ch][i] <= 3.1416f);
        for (int other = ch + 1; other < numChannels; ++other)
            EXPECT_NE(std::memcmp(a[ch], a[other], sizeof(float) * a.numSamples), 0) << ch << " " << other;
    }
}

// The phase spectra are kept per sample rate for the process, shared by every channel count: a channel's
// phases do not depend on how many channels were prepared, before or after a prepare at another rate. The
// rate is one no other test prepares, so the first prepares below compute their sets.
TEST(Decorrelator, ChannelPhasesDoNotDependOnTheChannelCount)
{
    const double rate = 22050.0;
    Decorrelator two;
    two.prepare(ChannelConfiguration(2, rate), 0.1f, 0.6f);
    // The clone is needed because two is prepared again below, after which its own phases are
    // those of three channels.
    const Signal<float> twoPhases = two.getPhases().clone();
    Decorrelator five;
    five.prepare(ChannelConfiguration(5, rate), 0.1f, 0.6f);
    // A prepare at a different rate comes between the two at the tested rate, so phases kept for
    // one rate must survive work on another.
    Decorrelator other;
    other.prepare(ChannelConfiguration(3, 16000.0), 0.1f, 0.6f);
    two.prepare(ChannelConfiguration(3, rate), 0.1f, 0.6f);
    ASSERT_EQ(five.getPhases().numChannels, 5);
    ASSERT_EQ(two.getPhases().numChannels, 3);
    const int bytes = static_cast<int>(sizeof(float)) * twoPhases.numSamples;
    for (int ch = 0; ch < 3; ++ch)
    {
        // The first set has only two channels; the third can be compared only between the later
        // prepares.
        if (ch < 2)
        {
            EXPECT_EQ(std::memcmp(twoPhases[ch], five.getPhases()[ch], bytes), 0) << ch;
        }
        EXPECT_EQ(std::memcmp(two.getPhases()[ch], five.getPhases()[ch], bytes), 0) << ch;
    }
}

// Each filter's magnitude (zero-padded to the FFT size) against the requested one: within 1.5 dB at every
// bin, 0.5 dB RMS over the bins, and 0.25 dB in power averaged over third-octave bands from 50 Hz to 20 kHz.
TEST_F(PreparedDecorrelator, FiltersHaveTheRequestedMagnitude)
{
    const std::function<double(double)> shapes[] = {
        [](double) { return 1.0; },
        [](double f)
        { return 1.0 / std::sqrt(1.0 + std::pow(f / 2000.0, 4.0)) + 0.05; }, // low-pass and floor
        [](double f) { return 0.2 + 0.8 * f / 24000.0; },                    // rising tilt
    };
    const int d = decorrelator->getFftSize();
    const int bins = decorrelator->getNumBins();
    for (const auto& shape : shapes)
    {
        const Signal<float> wanted = magnitude(shape);
        const Signal<float> fir = decorrelator->makeFilters(wanted);
        ASSERT_EQ(fir.numChannels, numChannels);
        ASSERT_EQ(fir.numSamples, decorrelator->getLength());

        // Padding to the design's FFT size lines up bin k of the measured spectrum with bin k of
        // the requested magnitude.
        Signal<float> padded(numChannels, d, 0.0f);
        padded.setSamples(0, fir);
        RealFft fft;
        const Signal<complex32> spectrum = fft.forward(padded);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto power = [&](int k)
            {
                return static_cast<double>(spectrum[ch][k].re) * spectrum[ch][k].re +
                       static_cast<double>(spectrum[ch][k].im) * spectrum[ch][k].im;
            };
            double squares = 0.0;
            // Leaves out bin 0 and the last bin, hence the division by bins - 2 below.
            for (int k = 1; k < bins - 1; ++k)
            {
                // The measured value is a power and the wanted one an amplitude, which explains
                // the factors 10 and 20.
                const double error = 10.0 * std::log10(power(k)) - 20.0 * std::log10(wanted[0][k]);
                ASSERT_LT(std::abs(error), 1.5) << ch << " bin " << k;
                squares += error * error;
            }
            EXPECT_LT(std::sqrt(squares / (bins - 2)), 0.5) << ch;
            // Each band reaches a sixth of an octave to either side of its centre. For 50 Hz that
            // is 44.5 to 56.1 Hz, or bins 15 to 19. The highest centre is about 16.1 kHz, so the
            // bins stay below half the sample rate.
            for (double centre = 50.0; centre < 20000.0; centre *= std::pow(2.0, 1.0 / 3.0))
            {
                const int k0 = static_cast<int>(centre / std::pow(2.0, 1.0 / 6.0) * d / sampleRate);
                const int k1 = static_cast<int>(centre * std::pow(2.0, 1.0 / 6.0) * d / sampleRate);
                double got = 0.0, expected = 0.0;
                for (int k = k0; k <= k1; ++k)
                {
                    got += power(k);
                    expected += static_cast<double>(wanted[0][k]) * wanted[0][k];
                }
                EXPECT_LT(std::abs(10.0 * std::log10(got / expected)), 0.25) << ch << " band " << centre;
            }
        }
    }
}

// Decorrelation measure: the largest normalised cross-correlation of two channels' filters over every lag,
// max |sum_i h_a[i] h_b[i + lag]| / (|h_a| |h_b|). For a flat magnitude it stays below 0.1 (a filter against
// itself gives 1 at lag 0).
TEST_F(PreparedDecorrelator, ChannelsAreDecorrelated)
{
    const Signal<float> fir = decorrelator->makeFilters(magnitude([](double) { return 1.0; }));
    const int n = fir.numSamples;
    // A correlation of two 4800-sample filters spans 9599 lags, which fit into 32768 without
    // wrapping round.
    const int padded = 2 * decorrelator->getFftSize();
    Signal<float> buffers(numChannels, padded, 0.0f);
    buffers.setSamples(0, fir);
    RealFft fft;
    const Signal<complex32> spectra = fft.forward(buffers);
    std::vector<double> norms(numChannels);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += static_cast<double>(fir[ch][i]) * fir[ch][i];
        norms[ch] = std::sqrt(sum);
    }
    for (int a = 0; a < numChannels; ++a)
        for (int b = a; b < numChannels; ++b)
        {
            // Cross-correlation through the spectra: conj(A) x B, inverse transform, no circular overlap.
            Signal<complex32> product(1, padded / 2 + 1);
            for (int k = 0; k < padded / 2 + 1; ++k)
            {
                const complex32 x = spectra[a][k], y = spectra[b][k];
                // This is conj(x) * y written out; conjugating the first factor turns convolution
                // into correlation.
                product[0][k] = {x.re * y.re + x.im * y.im, x.re * y.im - x.im * y.re};
            }
            const Signal<float> correlation = fft.inverse(product);
            float largest = 0.0f;
            // Negative lags wrap to the end of the buffer, so the scan over its whole length
            // covers both directions.
            for (int i = 0; i < padded; ++i)
                largest = std::max(largest, std::abs(correlation[0][i]));
            // The inverse transform is not scaled, so its sum is divided by the transform length
            // before the norms are taken out.
            const double normalised = largest / padded / (norms[a] * norms[b]);
            // A filter against itself must give 1, which also proves the scaling that the bound
            // for different channels relies on.
            if (a == b)
                EXPECT_NEAR(normalised, 1.0, 1e-3);
            else
                EXPECT_LT(normalised, 0.1) << a << " " << b;
        }
}

TEST(Decorrelator, EmptyUntilPrepared)
{
    Decorrelator d;
    EXPECT_EQ(d.getLength(), 0);
    EXPECT_EQ(d.makeFilters(Signal<float>(1, 9, 1.0f)).numChannels, 0);
    // A prepare for no channels is accepted and leaves an empty set of phases.
    d.prepare(ChannelConfiguration(0, 48000.0), 0.1f, 0.6f);
    EXPECT_EQ(d.getPhases().numChannels, 0);
}

} // namespace
} // namespace kelm::audio

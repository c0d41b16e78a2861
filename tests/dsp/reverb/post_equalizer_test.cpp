#include "dsp/reverb/post_equalizer.h"

#include "dsp/convolver/real_fft.h"
#include "dsp/filters/magnitude_responses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace kelm::audio;

namespace
{

PostEqualizerSettings shapedSettings()
{
    PostEqualizerSettings s;
    s.hpCutOff = 80.0f;
    s.hpSlope = 18.0f;
    s.lsGain = -6.0f;
    s.lsSlope = 9.0f;
    s.hsGain = 4.5f;
    s.hsCutOff = 3000.0f;
    s.lpCutOff = 12000.0f;
    s.lpSlope = 24.0f;
    return s;
}

} // namespace

// The grid runs from 0 Hz to half the sample rate in equal steps, and the response is the product of the four
// shapes with orders slope / 6. Bin 0 is 0 whatever the settings.
TEST(PostEqualizer, MagnitudeGridIsTheProductOfTheFourShapes)
{
    for (const PostEqualizerSettings& s : {PostEqualizerSettings{}, shapedSettings()})
    {
        const int n = 1025;
        const Signal<float> magnitude = postEqualizerMagnitude(s, 48000.0, n);
        ASSERT_EQ(magnitude.numChannels, 1);
        ASSERT_EQ(magnitude.numSamples, n);
        EXPECT_EQ(magnitude[0][0], 0.0f);

        std::vector<float> grid(n);
        for (int i = 0; i < n; ++i)
            grid[static_cast<size_t>(i)] = static_cast<float>(i * 23.4375);
        Signal<float> expected = highPassMagnitude(grid, s.hpCutOff, s.hpSlope / 6.0f, 0.0f);
        expected *= lowShelfMagnitude(grid, s.lsGain, s.lsCutOff, s.lsSlope / 6.0f, 0.0f);
        expected *= highShelfMagnitude(grid, s.hsGain, s.hsCutOff, s.hsSlope / 6.0f, 0.0f);
        expected *= lowPassMagnitude(grid, s.lpCutOff, s.lpSlope / 6.0f, 0.0f);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(magnitude[0][i], expected[0][i]) << i;
    }
}

// With both shelves at 0 dB the response is the high-pass times the low-pass: a corner placed on a grid
// frequency reads -3 dB there.
TEST(PostEqualizer, FlatShelvesLeaveHighPassTimesLowPass)
{
    PostEqualizerSettings s;
    s.lpCutOff = 360 * 23.4375f;
    const Signal<float> magnitude = postEqualizerMagnitude(s, 48000.0, 1025);
    EXPECT_NEAR(magnitude[0][360], 1.0 / std::sqrt(2.0), 1e-5);
    const double above = 24000.0 / s.lpCutOff; // order 1 at half the sample rate
    EXPECT_NEAR(magnitude[0][1024], 1.0 / std::sqrt(1.0 + above * above), 1e-5);
    EXPECT_EQ(postEqualizerMagnitude(s, 44100.0, 2)[0][0], 0.0f);
}

// The early-reflection FIR: linear phase about sample N/2, every channel equal, and its spectrum the
// magnitude on the grid k fs / N.
TEST(PostEqualizer, LinearPhaseFirCentredWithTheGridMagnitude)
{
    const PostEqualizerSettings s = shapedSettings();
    const int length = 2048, half = 1024;
    const Signal<float> fir = makePostEqualizerFir(s, 48000.0, length, 3);
    ASSERT_EQ(fir.numChannels, 3);
    ASSERT_EQ(fir.numSamples, length);

    int peak = 0;
    for (int n = 0; n < length; ++n)
        if (std::fabs(fir[0][n]) > std::fabs(fir[0][peak]))
            peak = n;
    EXPECT_EQ(peak, half);
    for (int n = 1; n < half; ++n)
        ASSERT_NEAR(fir[0][half + n], fir[0][half - n], 1e-7f) << n;
    for (int ch = 1; ch < 3; ++ch)
        for (int n = 0; n < length; ++n)
            ASSERT_EQ(fir[ch][n], fir[0][n]);

    RealFft fft;
    fft.create(length);
    const Signal<complex32> spectrum = fft.forward(fir.getChannel(0));
    const Signal<float> magnitude = postEqualizerMagnitude(s, 48000.0, half + 1);
    for (int k = 0; k <= half; ++k)
    {
        const double re = spectrum[0][k].re, im = spectrum[0][k].im;
        ASSERT_NEAR(std::sqrt(re * re + im * im), magnitude[0][k], 1e-5) << k;
    }
}

// The kept sections: after every single change (each section's parameters, then the grid's size and sample
// rate) the product equals a magnitude computed from scratch, bit for bit.
TEST(PostEqualizer, KeptSectionsGiveTheMagnitudeOfAFreshComputation)
{
    struct Step
    {
        const char* change;
        void (*apply)(PostEqualizerSettings&);
        double sampleRate;
        int numBins;
    };
    const Step steps[] = {
        {"first", [](PostEqualizerSettings&) {}, 48000.0, 1025},
        {"high-pass", [](PostEqualizerSettings& s) { s.hpSlope = 30.0f; }, 48000.0, 1025},
        {"low shelf", [](PostEqualizerSettings& s) { s.lsCutOff = 350.0f; }, 48000.0, 1025},
        {"high shelf", [](PostEqualizerSettings& s) { s.hsGain = -3.0f; }, 48000.0, 1025},
        {"high shelf gain alone", [](PostEqualizerSettings& s) { s.hsGain = 5.0f; }, 48000.0, 1025},
        {"low shelf flat", [](PostEqualizerSettings& s) { s.lsGain = 0.0f; }, 48000.0, 1025},
        {"low shelf back", [](PostEqualizerSettings& s) { s.lsGain = -7.0f; }, 48000.0, 1025},
        {"low-pass", [](PostEqualizerSettings& s) { s.lpCutOff = 5000.0f; }, 48000.0, 1025},
        {"grid size", [](PostEqualizerSettings&) {}, 48000.0, 8193},
        {"sample rate", [](PostEqualizerSettings&) {}, 44100.0, 8193},
        {"coarser grid", [](PostEqualizerSettings&) {}, 44100.0, 1025},
        {"change on the coarser grid", [](PostEqualizerSettings& s) { s.hpCutOff = 40.0f; }, 44100.0, 1025},
        {"back to the finer grid", [](PostEqualizerSettings&) {}, 44100.0, 8193},
        {"all at once", [](PostEqualizerSettings& s) { s = PostEqualizerSettings(); }, 44100.0, 8193},
    };
    PostEqualizerMagnitude kept;
    PostEqualizerSettings settings = shapedSettings();
    for (const Step& step : steps)
    {
        step.apply(settings);
        const Signal<float> reused = kept.get(settings, step.sampleRate, step.numBins);
        const Signal<float> fresh = postEqualizerMagnitude(settings, step.sampleRate, step.numBins);
        ASSERT_EQ(reused.numSamples, fresh.numSamples) << step.change;
        EXPECT_EQ(std::memcmp(reused[0], fresh[0], sizeof(float) * static_cast<size_t>(fresh.numSamples)), 0)
            << step.change;
    }
}

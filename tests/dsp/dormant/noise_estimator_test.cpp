/*
 * Feeds hand-made spectra to the noise estimator and compares each returned magnitude curve with
 * values worked out from a known background. Most spectra come from per-bin functions, so a spike
 * or tone can be placed at a chosen bin; seeded Gaussian frames cover the statistical case. The
 * estimator carries its history from one call to the next, so a test sets the lengths first and
 * then sends its frames in order to the same instance. The spread helper is checked separately on
 * plain lists.
 */
#include "dsp/dormant/noise_estimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace kelm::audio
{
namespace
{

constexpr float pi = std::numbers::pi_v<float>;

Signal<complex32> makeSpectrum(int channels, int bins, const std::function<complex32(int ch, int bin)>& value)
{
    Signal<complex32> spectrum(channels, bins);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < bins; ++i)
            spectrum[ch][i] = value(ch, i);
    return spectrum;
}

complex32 polar(float magnitude, float phase)
{
    return {magnitude * std::cos(phase), magnitude * std::sin(phase)};
}

// Complex Gaussian bins (Rayleigh magnitudes of mean sigma sqrt(pi / 2)), new values every frame.
struct NoiseFrames
{
    // Both fills in next() advance this state through its address, so real and imaginary parts
    // differ, as do successive frames. The fixed start keeps runs repeatable.
    int32_t seed = 3;
    Signal<complex32> next(int channels, int bins, float sigma)
    {
        Signal<float> re(channels, bins), im(channels, bins);
        for (int ch = 0; ch < channels; ++ch)
        {
            vp_random_gauss_f32(re[ch], bins, 0.0f, sigma, &seed);
            vp_random_gauss_f32(im[ch], bins, 0.0f, sigma, &seed);
        }
        // Capturing the local parts by reference is fine because makeSpectrum calls the function
        // for each bin before it returns.
        return makeSpectrum(channels, bins, [&](int ch, int i) { return complex32{re[ch][i], im[ch][i]}; });
    }
};

TEST(NoiseEstimator, HistorySpreadIsDeviationOverRootCount)
{
    struct Case
    {
        std::vector<float> values;
        float expected;
    };
    // The deviation divides by n, not n - 1. For {1, 3} it is 1, over sqrt(2) gives 0.707; for {0,
    // 0, 3} it is sqrt(6 / 3), over sqrt(3) gives 0.816. A single entry must give 0.
    const Case cases[] = {{{5.0f}, 0.0f},
                          {{1.0f, 3.0f}, std::sqrt(2.0f) / 2.0f},
                          {{2.0f, 2.0f, 2.0f, 2.0f}, 0.0f},
                          {{0.0f, 0.0f, 3.0f}, std::sqrt(6.0f) / 3.0f}};
    for (const Case& c : cases)
    {
        std::list<Signal<float>> entries;
        for (float v : c.values)
            entries.push_back(Signal<float>(2, 3, v));
        const Signal<float> spread = historySpread(entries);
        ASSERT_EQ(spread.numChannels, 2);
        ASSERT_EQ(spread.numSamples, 3);
        EXPECT_NEAR(spread[1][2], c.expected, 1e-6f) << c.values.size() << " entries";
    }
}

TEST(NoiseEstimator, ReturnsTheMedianUntilTheHistoryIsFull)
{
    NoiseEstimator estimator;
    estimator.medianLength = 3;
    estimator.historyLength = 3;
    const Signal<complex32> spectrum =
        makeSpectrum(1, 16,
                     [](int, int i) {
                         return complex32{i == 7 ? 50.0f : 1.0f + 0.1f * i, 0.0f};
                     });
    for (int frame = 0; frame < 2; ++frame)
    {
        const Signal<float> estimate = estimator.estimate(spectrum);
        // The three-bin window holds 1.6, 50 and 1.8, whose median is 1.8.
        EXPECT_FLOAT_EQ(estimate[0][7], 1.8f) << "the spike is median-filtered away";
        EXPECT_FLOAT_EQ(estimate[0][3], 1.3f);
        EXPECT_FLOAT_EQ(estimate[0][0], 1.0f) << "replicated edge";
        EXPECT_EQ(estimator.getHistorySize(), frame + 1);
    }
    // The third frame brings the history to historyLength, which triggers the full rule.
    estimator.estimate(spectrum);
    EXPECT_EQ(estimator.getHistorySize(), 2) << "the full rule drops back to historyLength - 1 entries";
    estimator.reset();
    EXPECT_EQ(estimator.getHistorySize(), 0);
}

TEST(NoiseEstimator, BridgesASingleTonalBinFromFourBelowToFourAbove)
{
    // Curved background, so that a line between wrong anchors would not match.
    const auto background = [](int i) { return 1.0f + 0.002f * static_cast<float>(i * i); };
    const int tonal = 30;
    NoiseEstimator estimator;
    estimator.medianLength = 5;
    estimator.historyLength = 1; // the full rule from the first frame; both spreads are 0
    const Signal<complex32> spectrum =
        makeSpectrum(1, 64,
                     [&](int, int i) {
                         return complex32{i == tonal ? 40.0f : background(i), 0.0f};
                     });
    const Signal<float> estimate = estimator.estimate(spectrum);

    // The anchors are bins 26 and 35, worth 2.352 and 3.45, so the line climbs 0.122 per bin and
    // bin 30 gets 2.84 where the background is 2.8. Both anchors lie outside the reach of the
    // spike in a five-bin median.
    const float a = background(tonal - 4);
    const float z = background(tonal + 5);
    // Starts at 10 because the low bins follow a line of their own, checked below. Elsewhere the
    // median of a rising curve is its middle value, so the background comes back unchanged.
    for (int i = 10; i < 60; ++i)
    {
        const bool bridged = i >= tonal - 4 && i <= tonal + 4;
        const float expected =
            bridged ? a + static_cast<float>(i - (tonal - 4)) * (z - a) / 9.0f : background(i);
        EXPECT_FLOAT_EQ(estimate[0][i], expected) << "bin " << i;
    }
    // Bin 5 is not tonal: bins 0 .. 8 become the line towards bin 9, the median-filtered edge included.
    for (int i = 0; i <= 8; ++i)
        EXPECT_FLOAT_EQ(estimate[0][i], background(0) + i * (background(9) - background(0)) / 9.0f) << i;
}

TEST(NoiseEstimator, FewBinsOrSilenceLeaveTheMagnitudeFinite)
{
    NoiseEstimator estimator;
    estimator.historyLength = 1;
    // A line over bins 0 .. 8 needs bin 9 as its far anchor, which this spectrum lacks.
    const Signal<complex32> short9 = makeSpectrum(2, 9,
                                                  [](int ch, int i) {
                                                      return complex32{float(i * 10 + ch), 0};
                                                  });
    const Signal<float> estimate = estimator.estimate(short9);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(estimate[1][i], float(i * 10 + 1)) << "no line on 9 bins";

    const Signal<float> silent = estimator.estimate(Signal<complex32>(2, 9, complex32{0, 0}));
    NoiseEstimator wide;
    // With length 2 the first frame only fills the history and the next two use the full rule.
    // Zero magnitudes and zero spreads must not turn into NaN, which would fail the comparison
    // with 0.
    wide.historyLength = 2;
    Signal<float> silentWide;
    for (int frame = 0; frame < 3; ++frame)
        silentWide = wide.estimate(Signal<complex32>(1, 257, complex32{0, 0}));
    for (int i = 0; i < 257; ++i)
        ASSERT_EQ(silentWide[0][i], 0.0f) << i;
    EXPECT_EQ(silent[0][4], 0.0f);
}

TEST(NoiseEstimator, RemovesASteadyToneFromStationaryNoise)
{
    const int bins = 513, tone = 200;
    const float sigma = 1.0f, mean = sigma * std::sqrt(pi / 2.0f);
    NoiseEstimator estimator;
    NoiseFrames noise;
    float tonePhase = 0.0f;
    for (int frame = 0; frame < 30; ++frame)
    {
        Signal<complex32> spectrum = noise.next(2, bins, sigma);
        // A tone 30 dB above the noise, with its main lobe over five bins and a steady phase advance.
        tonePhase += 2.2f;
        for (int ch = 0; ch < 2; ++ch)
            for (int d = -2; d <= 2; ++d)
            {
                // The magnitudes are 30, 15 and 6 times the noise mean at distances 0, 1 and 2.
                // Left in place, these five bins would raise the average over 513 bins by about
                // 0.14 of the mean, beyond the tolerance below.
                const complex32 t = polar(30.0f * mean / (1.0f + d * d), tonePhase + pi * d);
                spectrum[ch][tone + d].re += t.re;
                spectrum[ch][tone + d].im += t.im;
            }
        const Signal<float> estimate = estimator.estimate(spectrum);
        for (int ch = 0; ch < 2; ++ch)
        {
            double sum = 0.0;
            for (int i = 0; i < bins; ++i)
                sum += estimate[ch][i];
            // The median of Rayleigh magnitudes is 0.94 of their mean; lines over noise keep that level.
            EXPECT_NEAR(sum / bins, 0.94 * mean, 0.1 * mean) << "frame " << frame;
            EXPECT_LT(estimate[ch][tone], 2.5f * mean) << "frame " << frame << " channel " << ch;
        }
    }
}

TEST(NoiseEstimator, PhaseAdvanceIsWrappedBeforeItsSpreadIsMeasured)
{
    // An advance of 0.9 pi per frame reads as alternating 0.9 pi and -1.1 pi before wrapping; only the
    // wrapped advance is steady enough for the bin to count as tonal.
    NoiseEstimator estimator;
    estimator.medianLength = 5;
    estimator.historyLength = 4;
    estimator.peakWeight = 0.1f; // the tone alone would not outweigh an unwrapped spread
    Signal<float> estimate;
    for (int frame = 0; frame < 6; ++frame)
    {
        // The phases run 0, 0.9 pi, -0.2 pi, 0.7 pi, -0.4 pi, 0.5 pi, so raw differences jump by 2
        // pi although the advance is constant.
        const float phase = std::remainder(0.9f * pi * static_cast<float>(frame), 2.0f * pi);
        estimate =
            estimator.estimate(makeSpectrum(1, 64,
                                            [&](int, int i) {
                                                return i == 30 ? polar(8.0f, phase) : complex32{1.0f, 0.0f};
                                            }));
    }
    // The background is 1 on both sides, so a bridged bin reads 1, far from the tone's magnitude
    // of 8. Only the last frame is checked, after the history of four has filled.
    EXPECT_NEAR(estimate[0][30], 1.0f, 1e-5f);
}

} // namespace
} // namespace kelm::audio

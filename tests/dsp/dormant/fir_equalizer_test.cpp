#include "dsp/dormant/fir_equalizer.h"
#include "dsp/filters/magnitude_responses.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace kelm::audio
{
namespace
{

// Parameter indices used below.
constexpr int typeOf(int band)
{
    return band;
}
constexpr int frequencyOf(int band)
{
    return 12 + band;
}
constexpr int gainOf(int band)
{
    return 24 + band;
}
constexpr int widthOf(int band)
{
    return 36 + band;
}
constexpr int slopeOf(int band)
{
    return 48 + band;
}
constexpr int channelOf(int band)
{
    return 60 + band;
}
constexpr int outputGain = 72;
constexpr int phaseMode = 73;
constexpr int delayMs = 74;
constexpr int analyserDecay = 75;
constexpr int analyserSource0 = 76;
constexpr int analyserSource1 = 77;

// 8 kHz keeps the designs small (240 ms = 1920 samples, FFT of 4096).
constexpr double smallRate = 8000.0;

bool waitForDesign(FirEqualizer::DesignThread& thread)
{
    for (int i = 0; i < 2000 && !thread.isDesignReady(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return thread.isDesignReady();
}

Signal<float> sine(int channels, int samples, double frequency, double rate, float amplitude = 0.5f)
{
    Signal<float> s(channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            s[ch][i] =
                amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / rate));
    return s;
}

Signal<float> noise(int channels, int samples, unsigned seed)
{
    Signal<float> s(channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            s[ch][i] = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) - 0.5f;
        }
    return s;
}

// Runs signal through the processor in blocks of `block` samples and gathers the output.
Signal<float> run(FirEqualizer& eq, const Signal<float>& signal, int block)
{
    Signal<float> out(signal.numChannels, signal.numSamples, 0.0f);
    for (int start = 0; start + block <= signal.numSamples; start += block)
        out.copyFrom(start, eq.process(signal.getSamples(start, block)), 0, block);
    return out;
}

float rmsOf(const Signal<float>& s, int channel, int start, int count)
{
    double sum = 0.0;
    for (int i = start; i < start + count; ++i)
        sum += static_cast<double>(s[channel][i]) * s[channel][i];
    return static_cast<float>(std::sqrt(sum / count));
}

FirEqualizer::Settings flatSettings(double rate, int mode, float delay = 10.0f)
{
    FirEqualizer::Settings s;
    s.sampleRate = rate;
    s.maxLength = static_cast<int>(std::round(rate * 0.24));
    int p = 1;
    while (p < s.maxLength)
        p *= 2;
    s.fftSize = 2 * p;
    s.phaseMode = mode;
    s.delayMs = delay;
    s.numChannels = 2;
    s.blockSize = 512;
    s.bandType.assign(12, 7);
    s.bandFrequency.assign(12, 1000.0f);
    s.bandGain.assign(12, 0.0f);
    s.bandWidth.assign(12, 1.0f);
    s.bandSlope.assign(12, 48.0f); // steep bands leave the far spectrum flat
    s.bandResonance.assign(12, 0.0f);
    s.bandChannel.assign(12, 0);
    return s;
}

TEST(FirEqualizerDesign, FlatResponseGivesADelayedUnitImpulse)
{
    struct Case
    {
        int mode;
        int length;
        int peak;
    };
    // At 48 kHz: minimum phase 256 taps, low latency (10 ms) 1024 taps peaking at 480, linear phase 11520
    // taps centred on 5760.
    for (const Case& c : {Case{0, 256, 0}, Case{1, 1024, 480}, Case{2, 11520, 5760}})
    {
        SCOPED_TRACE(c.mode);
        const FirEqualizer::Settings s = flatSettings(48000.0, c.mode);
        ASSERT_EQ(s.fftSize, 32768);
        const Signal<float> h = firFromMagnitude(s, Signal<float>(1, s.fftSize / 2 + 1, 1.0f));
        ASSERT_EQ(h.numSamples, c.length);
        for (int i = 0; i < h.numSamples; ++i)
            ASSERT_NEAR(h[0][i], i == c.peak ? 1.0f : 0.0f, 1e-4f) << i;
    }
    // A filter never exceeds maxLength.
    FirEqualizer::Settings tiny = flatSettings(1000.0, 0);
    EXPECT_EQ(firFromMagnitude(tiny, Signal<float>(1, tiny.fftSize / 2 + 1, 1.0f)).numSamples, 240);
}

TEST(FirEqualizerDesign, WindowsOfEachMode)
{
    FirEqualizer::Settings s = flatSettings(smallRate, 0);
    const int n = s.fftSize;
    const Signal<float> fall = designWindow(s, 100);
    EXPECT_FLOAT_EQ(fall[0][0], 1.0f);
    EXPECT_NEAR(fall[0][50], 0.5f, 1e-6f);
    EXPECT_EQ(fall[0][100], 0.0f);

    s.phaseMode = 1; // v = 80 samples: a flat top with 40-sample flanks from N/2 - 80
    const Signal<float> flat = designWindow(s, 400);
    EXPECT_EQ(flat[0][n / 2 - 81], 0.0f);
    EXPECT_GT(flat[0][n / 2 - 80], 0.0f);
    EXPECT_LT(flat[0][n / 2 - 80], 0.01f);
    EXPECT_EQ(flat[0][n / 2 - 40], 1.0f);
    EXPECT_EQ(flat[0][n / 2 + 279], 1.0f);
    EXPECT_GT(flat[0][n / 2 + 319], 0.0f);
    EXPECT_EQ(flat[0][n / 2 + 320], 0.0f);

    // An out-of-range latency cannot push the filter out of the design buffer.
    s.delayMs = 1.0e6f;
    EXPECT_EQ(s.lowLatencyDelay(), s.maxLength / 2);
    s.delayMs = NAN;
    EXPECT_EQ(s.lowLatencyDelay(), 0);
}

// The design as a stage set, measured by feeding a unit impulse into each input channel.
struct StageProbe
{
    explicit StageProbe(const FirEqualizer::Settings& s)
    {
        thread.prepareGrid(s.sampleRate, s.fftSize);
        result = thread.design(s);
    }
    FirEqualizer::DesignThread thread; // never started
    FirEqualizer::DesignResult result;
};

// |H| of the response of a stage output to an impulse on one input, at a frequency.
float gainAt(const Signal<float>& response, int channel, double frequency, double rate)
{
    double re = 0.0;
    double im = 0.0;
    for (int i = 0; i < response.numSamples; ++i)
    {
        re += response[channel][i] * std::cos(2.0 * std::numbers::pi * frequency * i / rate);
        im -= response[channel][i] * std::sin(2.0 * std::numbers::pi * frequency * i / rate);
    }
    return static_cast<float>(std::hypot(re, im));
}

Signal<float> impulseResponse(Convolver& stage, int channels, int length)
{
    Signal<float> impulse(channels, length, 0.0f);
    for (int ch = 0; ch < channels; ++ch)
        impulse[ch][0] = 1.0f;
    return stage.process(impulse);
}

TEST(FirEqualizerDesign, BandsGoToTheirChannelGroups)
{
    struct Case
    {
        const char* name;
        std::vector<int> channels; // codes of bands 0 and 1
        bool direct;
        bool midSide;
    };
    const std::vector<Case> cases{{"left only", {3, 3}, true, false},
                                  {"mid only", {1, 1}, false, true},
                                  {"both", {1, 4}, true, true},
                                  {"all channels", {0, 0}, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FirEqualizer::Settings s = flatSettings(smallRate, 0);
        s.gainDb = 6.0f;
        for (int band = 0; band < 2; ++band)
        {
            s.bandType[static_cast<size_t>(band)] = 1;
            s.bandGain[static_cast<size_t>(band)] = 12.0f;
            s.bandChannel[static_cast<size_t>(band)] = c.channels[static_cast<size_t>(band)];
        }
        StageProbe probe(s);
        EXPECT_EQ(probe.result.directStage != nullptr, c.direct);
        EXPECT_EQ(probe.result.midSideStage != nullptr, c.midSide);
        EXPECT_FALSE(probe.result.matrixMode);
        // The output gain acts once: far from the bands only it remains.
        double product = 1.0;
        for (auto* stage : {probe.result.directStage.get(), probe.result.midSideStage.get()})
            if (stage)
                product *= gainAt(impulseResponse(*stage, 2, 4096), 0, 3500.0, smallRate);
        EXPECT_NEAR(20.0 * std::log10(product), 6.0, 0.2);
    }
}

TEST(FirEqualizerDesign, SoloAndExcludedBands)
{
    FirEqualizer::Settings s = flatSettings(smallRate, 0);
    s.bandType[0] = 1; // bell at 1 kHz, +12 dB, on mid
    s.bandGain[0] = 12.0f;
    s.bandChannel[0] = 1;
    s.bandType[1] = 2; // high shelf at 500 Hz, -12 dB, all channels
    s.bandFrequency[1] = 500.0f;
    s.bandGain[1] = -12.0f;

    s.soloBand = 0; // only the bell, as a band-pass on mid; side silenced
    {
        StageProbe probe(s);
        ASSERT_NE(probe.result.midSideStage, nullptr);
        const Signal<float> h = impulseResponse(*probe.result.midSideStage, 2, 4096);
        EXPECT_NEAR(gainAt(h, 0, 1000.0, smallRate), 1.0f, 0.05f);
        EXPECT_LT(gainAt(h, 0, 3000.0, smallRate), 0.1f);
        for (int i = 0; i < h.numSamples; ++i)
            ASSERT_EQ(h[1][i], 0.0f);
    }

    s.soloBand = -1;
    s.excludedBand = 1; // the shelf is left out: mid shows the bell alone, side is flat
    {
        StageProbe probe(s);
        ASSERT_NE(probe.result.midSideStage, nullptr);
        const Signal<float> h = impulseResponse(*probe.result.midSideStage, 2, 4096);
        EXPECT_NEAR(20.0 * std::log10(gainAt(h, 0, 1000.0, smallRate)), 12.0, 0.3);
        EXPECT_NEAR(gainAt(h, 1, 3000.0, smallRate), 1.0f, 0.02f);
    }

    s.soloBand = 1;
    s.excludedBand = 1; // soloed wins over excluded: a high-pass at 500 Hz on every channel
    {
        StageProbe probe(s);
        const Convolver* stage =
            probe.result.directStage ? probe.result.directStage.get() : probe.result.midSideStage.get();
        ASSERT_NE(stage, nullptr);
        const Signal<float> h = impulseResponse(*const_cast<Convolver*>(stage), 2, 4096);
        EXPECT_LT(gainAt(h, 0, 100.0, smallRate), 0.1f);
        EXPECT_NEAR(gainAt(h, 0, 2000.0, smallRate), 1.0f, 0.05f);
    }
}

TEST(FirEqualizerDesign, AutoGainNormalisesTheWeightedMean)
{
    FirEqualizer::Settings s = flatSettings(smallRate, 0);
    s.numChannels = 1;
    s.autoGain = true;
    s.gainDb = 0.0f;
    {
        StageProbe flat(s); // the weighted mean of 1 is 1
        EXPECT_NEAR(gainAt(impulseResponse(*flat.result.directStage, 1, 4096), 0, 1000.0, smallRate), 1.0f,
                    1e-3f);
    }
    s.bandType[0] = 0; // low shelf +12 dB at 1 kHz
    s.bandGain[0] = 12.0f;
    s.gainDb = 3.0f;
    StageProbe shelf(s);
    // The gain divided by the weighted mean of (common x mid x (left + right) + side) / 3, weighted by a
    // 50 Hz first-order low-pass; here common is the shelf and the other groups are flat.
    const std::vector<float>& grid = shelf.thread.getGrid();
    const Signal<float> response = lowShelfMagnitude(grid, 12.0f, 1000.0f, 8.0f, 0.0f);
    const Signal<float> weights = lowPassMagnitude(grid, 50.0f, 1.0f, 0.0f);
    const double shelfMean = (response * weights).sum()[0] / weights.sum()[0];
    const double mean = (2.0 * shelfMean + 1.0) / 3.0;
    EXPECT_GT(mean, 1.5);
    const Signal<float> h = impulseResponse(*shelf.result.directStage, 1, 4096);
    EXPECT_NEAR(gainAt(h, 0, 3500.0, smallRate), std::pow(10.0, 3.0 / 20.0) / mean, 0.01);
}

TEST(FirEqualizerDesign, LinearPhaseStereoIsAMatrix)
{
    FirEqualizer::Settings s = flatSettings(smallRate, 2);
    s.bandType[0] = 1; // bell on side only
    s.bandGain[0] = 12.0f;
    s.bandChannel[0] = 2;
    StageProbe probe(s);
    ASSERT_NE(probe.result.directStage, nullptr);
    EXPECT_EQ(probe.result.midSideStage, nullptr);
    EXPECT_TRUE(probe.result.matrixMode);
    // Mid in (left = right): unchanged. Side in (left = -right): the bell.
    Signal<float> mid(2, 4096, 0.0f);
    mid[0][0] = mid[1][0] = 1.0f;
    const Signal<float> hm = probe.result.directStage->processMatrix(mid);
    probe.result.directStage->reset();
    Signal<float> side(2, 4096, 0.0f);
    side[0][0] = 1.0f;
    side[1][0] = -1.0f;
    const Signal<float> hs = probe.result.directStage->processMatrix(side);
    EXPECT_NEAR(gainAt(hm, 0, 1000.0, smallRate), 1.0f, 0.02f);
    EXPECT_NEAR(gainAt(hm, 1, 1000.0, smallRate), 1.0f, 0.02f);
    EXPECT_NEAR(20.0 * std::log10(gainAt(hs, 0, 1000.0, smallRate)), 12.0, 0.3);
    EXPECT_NEAR(gainAt(hs, 0, 3500.0, smallRate), 1.0f, 0.05f);
}

// A band of the stereo path tests: type (low shelf, bell, high shelf or low-pass), channel code, frequency,
// gain and slope; width 1 octave, no resonance.
struct PathBand
{
    int type;
    int code;
    float frequency;
    float gain;
    float slope;
};

// The four paths of a linear-phase stereo equaliser: paths[i] holds both outputs' responses to an impulse on
// input i.
std::array<Signal<float>, 2> linearPhasePaths(const std::vector<PathBand>& bands)
{
    FirEqualizer eq;
    eq.setParameter(phaseMode, 2.0f, false);
    for (int i = 0; i < static_cast<int>(bands.size()); ++i)
    {
        const PathBand& band = bands[static_cast<size_t>(i)];
        eq.setParameter(typeOf(i), static_cast<float>(band.type), false);
        eq.setParameter(channelOf(i), static_cast<float>(band.code), false);
        eq.setParameter(frequencyOf(i), band.frequency, false);
        eq.setParameter(gainOf(i), band.gain, false);
        eq.setParameter(widthOf(i), 1.0f, false); // after the gain, which rescales a bell's width
        eq.setParameter(slopeOf(i), band.slope, false);
    }
    std::array<Signal<float>, 2> paths;
    for (int input = 0; input < 2; ++input)
    {
        EXPECT_TRUE(eq.prepare(ChannelConfiguration(2, smallRate), ChannelConfiguration(2, smallRate)));
        Signal<float> impulse(2, 8192, 0.0f);
        impulse[input][0] = 1.0f;
        paths[static_cast<size_t>(input)] = run(eq, impulse, 512);
    }
    return paths;
}

// The designed magnitude of path input -> output at one frequency: common x (mid +- side) / 2 x the left or
// right response of the input channel.
double designedPath(const std::vector<PathBand>& bands, int input, int output, float frequency)
{
    std::array<double, 5> group{1.0, 1.0, 1.0, 1.0, 1.0}; // common, mid, side, left, right
    const std::vector<float> at{frequency};
    for (const PathBand& band : bands)
    {
        const float order = band.slope / 6.0f;
        const Signal<float> r = band.type == 0 ? lowShelfMagnitude(at, band.gain, band.frequency, order, 0.0f)
                                : band.type == 1 ? bellMagnitude(at, band.gain, band.frequency, 1.0f, order)
                                : band.type == 2
                                    ? highShelfMagnitude(at, band.gain, band.frequency, order, 0.0f)
                                    : lowPassMagnitude(at, band.frequency, order, 0.0f);
        group[static_cast<size_t>(band.code)] *= r[0][0];
    }
    const double midSide = input == output ? group[1] + group[2] : group[1] - group[2];
    return std::abs(group[0] * midSide / 2.0 * group[static_cast<size_t>(3 + input)]);
}

double decibels(double value)
{
    return 20.0 * std::log10(value + 1e-12);
}

TEST(FirEqualizer, LinearPhaseStereoPathsFollowEveryChannelGroup)
{
    // Bands on all channels, on mid or side and on left or right. Every path of the linear-phase matrix has
    // the magnitude that the minimum-phase chain's filters are designed for, cross paths included. (The
    // chain itself adds its separate mid and side filters with their own phases, so where mid and side
    // differ its paths are near these values, not equal to them.)
    const std::vector<std::vector<PathBand>> cases{
        {{6, 0, 500.0f, 0.0f, 48.0f}, {0, 1, 1000.0f, 9.0f, 12.0f}},
        {{0, 1, 800.0f, 9.0f, 12.0f},
         {1, 3, 2000.0f, 6.0f, 12.0f},
         {1, 2, 300.0f, -6.0f, 12.0f},
         {2, 4, 2500.0f, -9.0f, 12.0f},
         {2, 0, 3000.0f, 4.0f, 12.0f}}};
    for (size_t n = 0; n < cases.size(); ++n)
    {
        SCOPED_TRACE(testing::Message() << "case " << n);
        const auto linear = linearPhasePaths(cases[n]);
        for (int input = 0; input < 2; ++input)
            for (int output = 0; output < 2; ++output)
                for (float f = 100.0f; f < 3950.0f; f += 100.0f)
                {
                    SCOPED_TRACE(testing::Message() << input << " -> " << output << " at " << f << " Hz");
                    const auto in = static_cast<size_t>(input);
                    const double designed = decibels(designedPath(cases[n], input, output, f));
                    const double measured = decibels(gainAt(linear[in], output, f, smallRate));
                    if (designed > -40.0)
                        EXPECT_NEAR(measured, designed, 0.3);
                    else
                        EXPECT_LT(measured, -40.0);
                }
        if (n == 0)
        {
            // An impulse on the left stays out of the right above the common low-pass.
            for (float f = 1500.0f; f < 3950.0f; f += 100.0f)
                EXPECT_LT(decibels(gainAt(linear[0], 1, f, smallRate)), -60.0) << f;
        }
    }
}

TEST(FirEqualizer, PreparedQuantitiesAndLatency)
{
    FirEqualizer eq;
    ASSERT_TRUE(eq.prepare(ChannelConfiguration(2, 48000.0), ChannelConfiguration(2, 48000.0)));
    EXPECT_EQ(eq.getSettings().maxLength, 11520);
    EXPECT_EQ(eq.getSettings().fftSize, 32768);
    LatencyInfo info;
    eq.getLatency(info);
    EXPECT_EQ(info.outputDelay, 0);
    EXPECT_EQ(info.latency, 0);

    FirEqualizer::Settings s = eq.getSettings();
    s.phaseMode = 2;
    EXPECT_EQ(s.latencySamples(), 5760);
    s.phaseMode = 1;
    EXPECT_EQ(s.latencySamples(), 480);

    EXPECT_FALSE(eq.prepare(ChannelConfiguration(2, 48000.0), ChannelConfiguration(1, 48000.0)));
    EXPECT_FALSE(eq.prepare(ChannelConfiguration(2, 48000.0), ChannelConfiguration(2, 44100.0)));
    EXPECT_FALSE(eq.prepare(ChannelConfiguration(2, 0.0), ChannelConfiguration(2, 0.0)));
    EXPECT_EQ(eq.outputConfiguration.sampleRate, 0.0); // configurations are stored all the same
}

TEST(FirEqualizer, ParameterConventions)
{
    FirEqualizer eq;
    float low = 0.0f;
    float high = 0.0f;
    eq.getParameterRange(frequencyOf(3), low, high);
    EXPECT_EQ(high, 20000.0f); // before prepare
    ASSERT_TRUE(eq.prepare(ChannelConfiguration(1, smallRate), ChannelConfiguration(1, smallRate)));
    struct Range
    {
        int index;
        float low, high;
    };
    for (const Range& r : {Range{0, 0, 8}, Range{frequencyOf(11), 20, 4000}, Range{gainOf(0), -36, 36},
                           Range{widthOf(5), 0.01f, 8}, Range{48, 3, 120}, Range{channelOf(1), 0, 4},
                           Range{72, -36, 36}, Range{73, 0, 2}, Range{74, 5, 120}, Range{75, 0, 96},
                           Range{77, 0, 8}, Range{78, 0, 1}, Range{90, 0, 12}})
    {
        eq.getParameterRange(r.index, low, high);
        EXPECT_EQ(low, r.low) << r.index;
        EXPECT_EQ(high, r.high) << r.index;
    }

    eq.setParameter(gainOf(2), 200.0f, false); // no clamping
    EXPECT_EQ(eq.getParameter(gainOf(2)), 200.0f);
    eq.setParameter(typeOf(4), 2.5f, false); // integers round half to even
    EXPECT_EQ(eq.getParameter(typeOf(4)), 2.0f);
    eq.setParameter(typeOf(4), 3.5f, false);
    EXPECT_EQ(eq.getParameter(typeOf(4)), 4.0f);
    eq.setParameter(78, 0.7f, false);
    EXPECT_EQ(eq.getParameter(78), 1.0f);
    eq.setParameter(channelOf(0), NAN, false);
    EXPECT_EQ(eq.getParameter(channelOf(0)), 0.0f);

    float dummy = 0.0f;
    for (int bad : {-1, 91})
    {
        EXPECT_THROW(eq.getParameter(bad), std::out_of_range);
        EXPECT_THROW(eq.setParameter(bad, 1.0f, true), std::out_of_range);
        EXPECT_THROW(eq.getParameterRange(bad, dummy, dummy), std::out_of_range);
    }
    try
    {
        eq.getParameter(91);
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "Parameter index");
    }
}

TEST(FirEqualizer, EqualValueStartsNoDesignAndAnalyserSettingsNeedNone)
{
    FirEqualizer eq;
    ASSERT_TRUE(eq.prepare(ChannelConfiguration(1, smallRate), ChannelConfiguration(1, smallRate)));
    auto& thread = eq.getDesignThread();
    eq.setParameter(gainOf(0), 3.0f, false);
    ASSERT_TRUE(waitForDesign(thread));
    const int passes = thread.getCompletedPasses();
    eq.setParameter(gainOf(0), 3.0f, false);
    eq.setParameter(analyserDecay, 10.0f, false);
    eq.setParameter(analyserSource0, 3.0f, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(thread.getCompletedPasses(), passes);
}

TEST(FirEqualizer, ProportionalBandwidthOfBells)
{
    FirEqualizer eq;
    eq.setParameter(gainOf(0), 6.0f, false);
    eq.setParameter(widthOf(0), 1.0f, false);
    eq.setParameter(gainOf(0), 0.0f, false);
    EXPECT_FLOAT_EQ(eq.getParameter(widthOf(0)), 2.0f); // (6 + 6) x 1 / (0 + 6)
    eq.setParameter(widthOf(0), 7.0f, false);
    eq.setParameter(gainOf(0), -36.0f, false); // 6 x 7 / 42 = 1
    EXPECT_FLOAT_EQ(eq.getParameter(widthOf(0)), 1.0f);
    eq.setParameter(widthOf(0), 0.02f, false);
    eq.setParameter(gainOf(0), 36.0f, false); // |-36| = |36|: the width stays
    EXPECT_FLOAT_EQ(eq.getParameter(widthOf(0)), 0.02f);
    eq.setParameter(gainOf(0), 0.0f, false); // 42 x 0.02 / 6
    EXPECT_FLOAT_EQ(eq.getParameter(widthOf(0)), 0.14f);
    eq.setParameter(gainOf(0), 36.0f, false);
    eq.setParameter(widthOf(0), 8.0f, false);
    eq.setParameter(gainOf(0), 0.0f, false); // 42 x 8 / 6 = 56, clamped
    EXPECT_FLOAT_EQ(eq.getParameter(widthOf(0)), 8.0f);
    eq.setParameter(widthOf(0), 0.01f, false);
    eq.setParameter(gainOf(0), 36.0f, false); // 6 x 0.01 / 42, clamped
    EXPECT_FLOAT_EQ(eq.getParameter(widthOf(0)), 0.01f);

    eq.setParameter(typeOf(1), 0.0f, false); // a shelf keeps its width
    eq.setParameter(widthOf(1), 1.0f, false);
    eq.setParameter(gainOf(1), 12.0f, false);
    EXPECT_FLOAT_EQ(eq.getParameter(widthOf(1)), 1.0f);
}

TEST(FirEqualizer, LowSampleRates)
{
    // Nothing in the design needs audio rates: control-rate and sub-audio signals are equalised as well, the
    // flat filters passing them unchanged after the latency. (The linear-phase window's top falls short of 1
    // for filters of few samples: by 0.2 % at 200 Hz, 2.5 % at 50 Hz.)
    struct Case
    {
        double rate;
        int mode;
        float tolerance;
    };
    const std::vector<Case> cases{{999.0, 0, 1e-5f}, {999.0, 1, 1e-5f}, {999.0, 2, 2e-4f}, {200.0, 0, 1e-5f},
                                  {200.0, 1, 1e-5f}, {200.0, 2, 3e-3f}, {10.0, 0, 1e-5f},  {10.0, 1, 1e-5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, mode " << c.mode);
        FirEqualizer eq;
        eq.setParameter(phaseMode, static_cast<float>(c.mode), false);
        eq.setParameter(analyserSource0, 1.0f, false);
        ASSERT_TRUE(eq.prepare(ChannelConfiguration(2, c.rate), ChannelConfiguration(2, c.rate)));
        LatencyInfo info;
        eq.getLatency(info);
        const Signal<float> in = noise(2, 4096, 11);
        const Signal<float> out = run(eq, in, 64);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = info.latency; i < in.numSamples; ++i)
                ASSERT_NEAR(out[ch][i], in[ch][i - info.latency], c.tolerance) << ch << " " << i;
    }
    // Refused: no rate, and a rate at which the longest filter (240 ms) has no sample.
    FirEqualizer eq;
    for (const double refused : {0.0, -48000.0, 2.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(eq.prepare(ChannelConfiguration(2, refused), ChannelConfiguration(2, refused)))
            << refused;
}

TEST(FirEqualizer, FlatEqualiserDelaysByItsLatency)
{
    struct Case
    {
        int channels;
        int mode;
        std::vector<int> bandChannels; // codes of bands 0 and 1 (flat bells)
    };
    const std::vector<Case> cases{{1, 0, {0, 0}}, {1, 2, {0, 0}}, {2, 1, {0, 0}},
                                  {2, 2, {0, 0}}, {2, 1, {1, 3}}, {2, 0, {2, 4}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, mode " << c.mode);
        FirEqualizer eq;
        eq.setParameter(phaseMode, static_cast<float>(c.mode), false);
        eq.setParameter(channelOf(0), static_cast<float>(c.bandChannels[0]), false);
        eq.setParameter(channelOf(1), static_cast<float>(c.bandChannels[1]), false);
        ASSERT_TRUE(eq.prepare(ChannelConfiguration(c.channels, smallRate),
                               ChannelConfiguration(c.channels, smallRate)));
        LatencyInfo info;
        eq.getLatency(info);
        const int expected = c.mode == 2   ? 960
                             : c.mode == 1 ? (eq.hasMidSideStage() && eq.hasDirectStage() ? 160 : 80)
                                           : 0;
        EXPECT_EQ(info.latency, expected);
        const Signal<float> in = noise(c.channels, 8192, 7);
        const Signal<float> out = run(eq, in, 256);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = info.latency; i < 8192; ++i)
                ASSERT_NEAR(out[ch][i], in[ch][i - info.latency], 2e-4f) << ch << " " << i;
    }
}

TEST(FirEqualizer, BothStagesDoubleTheLatency)
{
    FirEqualizer eq;
    eq.setParameter(phaseMode, 1.0f, false);
    eq.setParameter(channelOf(0), 1.0f, false);
    eq.setParameter(channelOf(1), 3.0f, false);
    ASSERT_TRUE(eq.prepare(ChannelConfiguration(2, 48000.0), ChannelConfiguration(2, 48000.0)));
    EXPECT_TRUE(eq.hasDirectStage());
    EXPECT_TRUE(eq.hasMidSideStage());
    LatencyInfo info;
    eq.getLatency(info);
    EXPECT_EQ(info.latency, 960);
}

TEST(FirEqualizer, NewDesignIsPickedUpWithACrossfade)
{
    FirEqualizer eq;
    ASSERT_TRUE(eq.prepare(ChannelConfiguration(1, smallRate), ChannelConfiguration(1, smallRate)));
    const int block = 256; // more than 400 samples (50 ms) must pass before a swap
    const Signal<float> dc(1, block, 0.5f);
    eq.process(dc); // samplesSinceSwap 256
    eq.setParameter(outputGain, -6.0206f, false);
    ASSERT_TRUE(waitForDesign(eq.getDesignThread()));
    // Too early: still the old filter.
    Signal<float> out = eq.process(dc);
    EXPECT_NEAR(out[0][block - 1], 0.5f, 1e-4f);
    EXPECT_TRUE(eq.getDesignThread().isDesignReady());
    // Swap block: starts on the old output, ends on the new one, along a Hann window of 2 x 256 samples.
    out = eq.process(dc);
    EXPECT_FALSE(eq.getDesignThread().isDesignReady());
    for (int i = 0; i < block; ++i)
    {
        const double rise = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (2 * block - 1));
        const double fall = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + block) / (2 * block - 1));
        ASSERT_NEAR(out[0][i], 0.5 * fall + 0.25 * rise, 1e-4) << i;
    }
    out = eq.process(dc);
    EXPECT_NEAR(out[0][0], 0.25f, 1e-4f);
}

TEST(FirEqualizer, BandGainsShapeTheOutput)
{
    // A bell +12 dB at 1 kHz on the left, a low-pass at 500 Hz on the right, low latency.
    FirEqualizer eq;
    ASSERT_TRUE(eq.prepare(ChannelConfiguration(2, smallRate), ChannelConfiguration(2, smallRate)));
    {
        // Held while the settings change, so that the first pass already sees all of them.
        const juce::ScopedLock hold(eq.getDesignThread().getDesignLock());
        eq.setParameter(phaseMode, 1.0f, false);
        eq.setParameter(gainOf(5), 12.0f, false);
        eq.setParameter(frequencyOf(5), 1000.0f, false);
        eq.setParameter(channelOf(5), 3.0f, false);
        eq.setParameter(slopeOf(5), 48.0f, false);
        eq.setParameter(slopeOf(6), 48.0f, false);
        eq.setParameter(typeOf(6), 6.0f, false);
        eq.setParameter(frequencyOf(6), 500.0f, false);
        eq.setParameter(channelOf(6), 4.0f, false);
    }
    ASSERT_TRUE(waitForDesign(eq.getDesignThread()));
    for (const auto& [frequency, leftDb, rightBelow] :
         {std::tuple{1000.0, 12.0, -20.0}, std::tuple{125.0, 0.0, 1.0}})
    {
        const Signal<float> in = sine(2, 16384, frequency, smallRate);
        const Signal<float> out = run(eq, in, 512);
        const float left = 20.0f * std::log10(rmsOf(out, 0, 8192, 8192) / rmsOf(in, 0, 8192, 8192));
        const float right = 20.0f * std::log10(rmsOf(out, 1, 8192, 8192) / rmsOf(in, 1, 8192, 8192));
        EXPECT_NEAR(left, leftDb, 0.3) << frequency;
        if (rightBelow < 0.0)
            EXPECT_LT(right, rightBelow) << frequency;
        else
            EXPECT_NEAR(right, 0.0, 0.3) << frequency;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.numSamples; ++i)
                ASSERT_TRUE(std::isfinite(out[ch][i]));
    }
}

TEST(FirEqualizer, BlockLengthChangesKeepTheStream)
{
    // Once the histories are full, a new block length re-partitions the stages and primes them: the stream
    // matches one processed with a single block length.
    auto make = []
    {
        auto eq = std::make_unique<FirEqualizer>();
        eq->setParameter(phaseMode, 1.0f, false);
        eq->setParameter(gainOf(2), 9.0f, false);
        eq->setParameter(channelOf(2), 1.0f, false);
        eq->setParameter(gainOf(8), -9.0f, false);
        eq->setParameter(channelOf(8), 3.0f, false);
        eq->prepare(ChannelConfiguration(2, smallRate), ChannelConfiguration(2, smallRate));
        return eq;
    };
    auto steady = make();
    auto mixed = make();
    ASSERT_TRUE(steady->hasDirectStage() && steady->hasMidSideStage());
    const Signal<float> in = noise(2, 8192, 3);
    const Signal<float> reference = run(*steady, in, 512);
    Signal<float> out(2, 8192, 0.0f);
    int start = 0;
    for (int length : {512, 512, 512, 512, 256, 128, 1024, 100, 412, 512, 2048, 1664})
    {
        out.copyFrom(start, mixed->process(in.getSamples(start, length)), 0, length);
        start += length;
    }
    ASSERT_EQ(start, 8192);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8192; ++i)
            ASSERT_NEAR(out[ch][i], reference[ch][i], 1e-4f) << ch << " " << i;
}

TEST(FirEqualizer, EmptyBlocksAndReset)
{
    FirEqualizer eq;
    ASSERT_TRUE(eq.prepare(ChannelConfiguration(2, smallRate), ChannelConfiguration(2, smallRate)));
    const Signal<float> empty = eq.process(Signal<float>(2, 0));
    EXPECT_EQ(empty.numSamples, 0);
    EXPECT_EQ(eq.process(Signal<float>()).numSamples, 0);
    const Signal<float> in = noise(2, 1024, 5);
    const Signal<float> first = run(eq, in, 256);
    eq.reset();
    const Signal<float> again = run(eq, in, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ(first[ch][i], again[ch][i]);
}

// Index of the largest |sample| of one channel.
int peakIndex(const Signal<float>& s, int channel)
{
    int best = 0;
    for (int i = 1; i < s.numSamples; ++i)
        if (std::abs(s[channel][i]) > std::abs(s[channel][best]))
            best = i;
    return best;
}

// Waits for the thread to wake from a request made while the caller holds the design lock (the thread then
// waits for the lock and designs the settings it finds once the caller lets go).
bool waitForWake(FirEqualizer::DesignThread& thread, int wakesBefore)
{
    for (int i = 0; i < 2000 && thread.getWakeCount() == wakesBefore; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return thread.getWakeCount() > wakesBefore;
}

TEST(FirEqualizer, RequestMadeJustBeforePrepareIsNotDesignedForTheNewLayout)
{
    // The request belongs to the old layout: designed afterwards and installed, the old rate's linear-phase
    // filters would delay by the old latency, and a stereo pair would meet mono blocks.
    struct Case
    {
        int channelsBefore;
        double rateBefore;
        int channels;
        double rate;
    };
    for (const Case& c : {Case{2, 44100.0, 2, 48000.0}, Case{2, smallRate, 1, smallRate}})
    {
        SCOPED_TRACE(testing::Message() << c.rateBefore << " -> " << c.rate << " Hz, " << c.channelsBefore
                                        << " -> " << c.channels << " channels");
        FirEqualizer eq;
        eq.setParameter(phaseMode, 2.0f, false);
        ASSERT_TRUE(eq.prepare(ChannelConfiguration(c.channelsBefore, c.rateBefore),
                               ChannelConfiguration(c.channelsBefore, c.rateBefore)));
        FirEqualizer::DesignThread& thread = eq.getDesignThread();
        {
            const juce::ScopedLock hold(thread.getDesignLock());
            const int wakes = thread.getWakeCount();
            eq.setParameter(outputGain, -6.0206f, false);
            ASSERT_TRUE(waitForWake(thread, wakes));
            ASSERT_TRUE(eq.prepare(ChannelConfiguration(c.channels, c.rate),
                                   ChannelConfiguration(c.channels, c.rate)));
        }
        // Let the woken thread run its pass to the end.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        {
            const juce::ScopedLock wait(thread.getDesignLock());
        }
        LatencyInfo info;
        eq.getLatency(info);
        ASSERT_EQ(info.latency, static_cast<int>(std::round(c.rate * 0.24)) / 2);
        // Past the swap interval with silence, then an impulse.
        const int block = 1024;
        for (int i = 0; i < 4; ++i)
            eq.process(Signal<float>(c.channels, block, 0.0f));
        Signal<float> impulse(c.channels, 8 * block, 0.0f);
        for (int ch = 0; ch < c.channels; ++ch)
            impulse[ch][0] = 1.0f;
        const Signal<float> out = run(eq, impulse, block);
        LatencyInfo after;
        eq.getLatency(after);
        EXPECT_EQ(after.latency, info.latency);
        for (int ch = 0; ch < c.channels; ++ch)
        {
            EXPECT_EQ(peakIndex(out, ch), info.latency) << ch;
            EXPECT_NEAR(out[ch][info.latency], 0.5f, 1e-3f) << ch; // the gain set before the prepare
        }
    }
}

TEST(FirEqualizer, PrepareForAnotherChannelCountWithoutReset)
{
    // The histories and analyser queues of the old layout must not meet blocks of the new one: neither in the
    // analyser nor when a new design is primed from the histories.
    for (const auto& [before, after] : {std::pair{2, 1}, std::pair{1, 2}})
    {
        SCOPED_TRACE(testing::Message() << before << " -> " << after << " channels");
        FirEqualizer eq;
        eq.setParameter(analyserSource0, 1.0f, false);
        eq.setParameter(analyserSource1, 5.0f, false);
        ASSERT_TRUE(
            eq.prepare(ChannelConfiguration(before, smallRate), ChannelConfiguration(before, smallRate)));
        run(eq, noise(before, 4096, 3), 512);
        ASSERT_TRUE(
            eq.prepare(ChannelConfiguration(after, smallRate), ChannelConfiguration(after, smallRate)));
        eq.setParameter(outputGain, -6.0206f, false);
        ASSERT_TRUE(waitForDesign(eq.getDesignThread()));
        const Signal<float> in = noise(after, 4096, 4);
        const Signal<float> out = run(eq, in, 512);
        EXPECT_FALSE(eq.getDesignThread().isDesignReady());
        for (int ch = 0; ch < after; ++ch)
        {
            EXPECT_NEAR(out[ch][100], in[ch][100], 1e-4f);
            EXPECT_NEAR(out[ch][4000], 0.5f * in[ch][4000], 1e-4f);
        }
        EXPECT_EQ(eq.getAnalyserSpectrum(0).numSamples, eq.getAnalyserFftSize() / 2 + 1);
    }
}

TEST(FirEqualizer, SwapToAMidSideDesignKeepsTheSwapBlock)
{
    // From a flat left/right design to a flat mid/side one: both pass the input unchanged, and so must the
    // block that crossfades between them.
    FirEqualizer eq;
    ASSERT_TRUE(eq.prepare(ChannelConfiguration(2, smallRate), ChannelConfiguration(2, smallRate)));
    ASSERT_TRUE(eq.hasDirectStage());
    ASSERT_FALSE(eq.hasMidSideStage());
    const Signal<float> in = noise(2, 4096, 9);
    run(eq, in.getSamples(0, 1024), 512); // past the swap interval
    eq.setParameter(channelOf(0), 1.0f, false);
    ASSERT_TRUE(waitForDesign(eq.getDesignThread()));
    const Signal<float> out = run(eq, in, 512);
    EXPECT_TRUE(eq.hasMidSideStage());
    EXPECT_FALSE(eq.hasDirectStage());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < in.numSamples; ++i)
            ASSERT_NEAR(out[ch][i], in[ch][i], 1e-3f) << ch << " " << i; // the flat filters' ripple
}

TEST(FirEqualizerAnalyser, TracesFollowTheirSources)
{
    FirEqualizer eq;                               // analyser frame 0.1 s: 1024 samples at 8 kHz, hop 320
    eq.setParameter(analyserSource0, 1.0f, false); // input mid
    eq.setParameter(analyserSource1, 7.0f, false); // output left
    eq.setParameter(analyserDecay, 0.0f, false);   // keep the first spectrum
    eq.setParameter(outputGain, -6.0206f, false);
    ASSERT_TRUE(eq.prepare(ChannelConfiguration(2, smallRate), ChannelConfiguration(2, smallRate)));
    ASSERT_EQ(eq.getAnalyserFftSize(), 1024);
    Signal<float> in = sine(2, 2048, 1000.0, smallRate, 1.0f);
    for (int i = 0; i < 2048; ++i)
        in[1][i] *= 0.5f; // mid 0.75, left 1.0 (0.5 after the gain)
    eq.process(in.getSamples(0, 512));
    EXPECT_EQ(eq.getAnalyserSpectrum(0).numSamples, 0); // no frame yet
    eq.process(in.getSamples(512, 1024));
    const Signal<float> mid = eq.getAnalyserSpectrum(0).clone();
    const Signal<float> left = eq.getAnalyserSpectrum(1).clone();
    ASSERT_EQ(mid.numSamples, 513);
    ASSERT_EQ(left.numSamples, 513);
    EXPECT_NEAR(mid[0][128], 0.75f, 0.02f); // 1 kHz is bin 128; a full-scale sine reads about 1
    EXPECT_NEAR(left[0][128], 0.5f, 0.02f);
    EXPECT_LT(mid[0][300], 1e-2f);

    // Decay 0: later frames leave the traces as they are.
    eq.process(in.getSamples(1536, 512));
    for (int k = 0; k < 513; ++k)
        ASSERT_EQ(eq.getAnalyserSpectrum(0)[0][k], mid[0][k]);

    // A mono equaliser shows silence for a side source.
    FirEqualizer mono;
    mono.setParameter(analyserSource0, 2.0f, false);
    ASSERT_TRUE(mono.prepare(ChannelConfiguration(1, smallRate), ChannelConfiguration(1, smallRate)));
    mono.process(sine(1, 2048, 1000.0, smallRate));
    ASSERT_EQ(mono.getAnalyserSpectrum(0).numSamples, 513);
    EXPECT_EQ(mono.getAnalyserSpectrum(0).max()[0], 0.0f);
    EXPECT_EQ(mono.getAnalyserSpectrum(1).numSamples, 0);
}

TEST(FirEqualizerAnalyser, DecayMovesTheTraceTowardsTheNewSpectrum)
{
    FirEqualizer eq;
    eq.setParameter(analyserSource0, 5.0f, false); // output mid
    eq.setParameter(analyserDecay, 96.0f, false);
    ASSERT_TRUE(eq.prepare(ChannelConfiguration(1, smallRate), ChannelConfiguration(1, smallRate)));
    eq.process(sine(1, 1100, 1000.0, smallRate, 1.0f)); // one frame of the tone
    const float first = eq.getAnalyserSpectrum(0)[0][128];
    eq.process(Signal<float>(1, 2 * 1024 + 320, 0.0f)); // frames of growing silence
    const float later = eq.getAnalyserSpectrum(0)[0][128];
    EXPECT_GT(first, 0.9f);
    EXPECT_LT(later, first);
    EXPECT_GT(later, 0.0f);
}

TEST(FirEqualizerDesignThread, RequestsDuringAPassCollapseIntoOne)
{
    FirEqualizer eq;
    ASSERT_TRUE(eq.prepare(ChannelConfiguration(1, smallRate), ChannelConfiguration(1, smallRate)));
    auto& thread = eq.getDesignThread();
    const int before = thread.getCompletedPasses();
    {
        // Holding the design lock keeps the woken thread from starting its pass.
        const juce::ScopedLock hold(thread.getDesignLock());
        const int wakes = thread.getWakeCount();
        eq.setParameter(outputGain, 1.0f, false);
        // The pass has begun once the thread is awake (it now waits for the lock).
        for (int i = 0; i < 2000 && thread.getWakeCount() == wakes; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GT(thread.getWakeCount(), wakes);
        for (int i = 2; i <= 11; ++i)
            eq.setParameter(outputGain, static_cast<float>(-i), false);
    }
    for (int i = 0; i < 2000 && thread.getCompletedPasses() < before + 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(thread.getCompletedPasses(), before + 2);
    FirEqualizer::DesignResult result = thread.takeDesign();
    ASSERT_NE(result.directStage, nullptr);
    const Signal<float> h = impulseResponse(*result.directStage, 1, 512);
    EXPECT_NEAR(20.0f * std::log10(h[0][0]), -11.0f, 1e-3f); // the last request's gain
    EXPECT_FALSE(thread.isDesignReady());
}

TEST(FirEqualizerDesignThread, SettingsForAnotherGridDesignNothing)
{
    // A request made before a prepare at another rate must not mix the old FFT length with the new grid.
    FirEqualizer::DesignThread thread;
    const FirEqualizer::Settings at8k = flatSettings(smallRate, 0);
    FirEqualizer::Settings at48k = flatSettings(48000.0, 0);
    thread.prepareGrid(smallRate, at8k.fftSize);
    const FirEqualizer::DesignResult stale = thread.design(at48k);
    EXPECT_EQ(stale.directStage, nullptr);
    EXPECT_EQ(stale.midSideStage, nullptr);
    EXPECT_NE(thread.design(at8k).directStage, nullptr);

    FirEqualizer eq;
    ASSERT_TRUE(eq.prepare(ChannelConfiguration(1, smallRate), ChannelConfiguration(1, smallRate)));
    {
        const juce::ScopedLock hold(eq.getDesignThread().getDesignLock());
        eq.setParameter(outputGain, -6.0f, false); // made for the 8 kHz grid, designed after the next prepare
        ASSERT_TRUE(eq.prepare(ChannelConfiguration(1, 48000.0), ChannelConfiguration(1, 48000.0)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(eq.getDesignThread().isDesignReady());
    EXPECT_EQ(eq.getDesignThread().getCompletedPasses(), 0);
    // prepare designed the current settings, the new gain included.
    const Signal<float> out = eq.process(Signal<float>(1, 512, 1.0f));
    EXPECT_NEAR(out[0][511], std::pow(10.0f, -6.0f / 20.0f), 1e-4f);
}

TEST(FirEqualizerDesignThread, StopsWithItsOwner)
{
    // Destroyed while a pass may be running: the pass ends, its pair is freed, the thread stops.
    for (int i = 0; i < 3; ++i)
    {
        FirEqualizer eq;
        ASSERT_TRUE(eq.prepare(ChannelConfiguration(2, 48000.0), ChannelConfiguration(2, 48000.0)));
        eq.setParameter(phaseMode, 1.0f, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(i * 20));
    }
    // A thread that was never started stops at once.
    FirEqualizer::DesignThread idle;
    idle.stop();
    EXPECT_FALSE(idle.isThreadRunning());
}

} // namespace
} // namespace kelm::audio

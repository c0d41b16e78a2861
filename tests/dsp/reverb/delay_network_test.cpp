// The feedback delay network: line lengths, gains and filters, chunking, the mixing and permutation against
// a sample-by-sample model, the decay time, and the T30 a listener would measure.
#include "dsp/reverb/reverberation.h"

#include "reverb/reverberation_test_support.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace kelm::audio
{
namespace
{

using test::impulse;
using test::peakOf;

TEST(DelayNetworkTest, LineLengthsOfTheRoom)
{
    Reverberation reverb;
    ASSERT_TRUE(reverb.prepare(ChannelConfiguration(6, 48000), ChannelConfiguration(6, 48000)));
    ASSERT_EQ(reverb.getNumReverbChannels(), 4);
    const int line0[] = {3520, 3583, 3551, 3615};
    const int line15[] = {7386, 7518, 7452, 7585};
    for (int ch = 0; ch < 4; ++ch)
    {
        EXPECT_EQ(reverb.getLineLength(0, ch), line0[ch]) << ch;
        EXPECT_EQ(reverb.getLineLength(15, ch), line15[ch]) << ch;
    }
    // RoomSize 0: c = 1, line 0 is 1/30 s.
    reverb.setParameter(Reverberation::RoomSize, 0.0f, true);
    EXPECT_EQ(reverb.getLineLength(0, 0), 1600);
}

TEST(DelayNetworkTest, LineGainsAndFilterDesign)
{
    Reverberation reverb;
    reverb.blockSize = 512;
    ASSERT_TRUE(reverb.prepare(ChannelConfiguration(2, 32000), ChannelConfiguration(2, 32000)));
    // Defaults: c = 2.2, T = 2, LowBoost 100: the loop gain per pass falls 60 dB in 2 s.
    for (int line : {0, 7, 15})
    {
        const float length = 2.2f / (30.0f - static_cast<float>(line) * 16.75f / 16.0f);
        EXPECT_FLOAT_EQ(reverb.getLineGain(line), std::pow(10.0f, -3.0f * length / 2.0f) / 4.0f) << line;
        // Equal decay above and below the cross-over: the shelf is flat (b equal to a).
        const FilterCoefficients shelf = reverb.getShelfCoefficients(line);
        for (size_t k = 0; k < shelf.b.size(); ++k)
            EXPECT_DOUBLE_EQ(shelf.b[k], shelf.a[k]);
    }

    // Corners at or above what the rate allows: the low-pass at half the rate has pole 0, the shelf sits at
    // 0.45 of the rate.
    reverb.setParameter(Reverberation::CutOffFreq, 20000.0f, true);
    reverb.setParameter(Reverberation::CrossOverFreq, 20000.0f, true);
    reverb.setParameter(Reverberation::LowBoost, 150.0f, true);
    for (int line : {0, 15})
    {
        const FilterCoefficients lowPass = reverb.getLowPassCoefficients(line);
        EXPECT_NEAR(lowPass.a[1], 0.0, 1e-12);
        EXPECT_NEAR(lowPass.b[0], 1.0, 1e-12);
        const float length = 2.2f / (30.0f - static_cast<float>(line) * 16.75f / 16.0f);
        const float low = std::pow(1000.0f, -length / 3.0f) / 4.0f;
        const float high = std::pow(1000.0f, -length / 2.0f) / 4.0f;
        const FilterCoefficients expected = FilterCoefficients::makeHighShelf(14400.0, high / low, 32000.0);
        const FilterCoefficients shelf = reverb.getShelfCoefficients(line);
        for (size_t k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(shelf.b[k], expected.b[k], 1e-9);
            EXPECT_NEAR(shelf.a[k], expected.a[k], 1e-9);
        }
    }
}

TEST(DelayNetworkTest, DecayTimeQuery)
{
    Reverberation reverb;
    EXPECT_NEAR(reverb.getDecayTime(0.0f), 2.0f, 1e-5f);
    reverb.setParameter(Reverberation::LowBoost, 150.0f, true);
    reverb.setParameter(Reverberation::ReverbTime, 4.0f, true);
    EXPECT_NEAR(reverb.getDecayTime(0.0f), 6.0f, 1e-4f);
    // Well above the cross-over the time approaches ReverbTime, and the low-pass shortens it further up.
    EXPECT_NEAR(reverb.getDecayTime(1000.0f), 4.0f, 0.2f);
    EXPECT_LT(reverb.getDecayTime(15000.0f), reverb.getDecayTime(1000.0f));

    // A rate of 0 Hz is refused; the query answers for the rate in force.
    Reverberation refused;
    ASSERT_FALSE(refused.prepare(ChannelConfiguration(1, 0.0), ChannelConfiguration(1, 0.0)));
    EXPECT_NEAR(refused.getDecayTime(0.0f), 2.0f, 1e-5f);
}

// At every combination of the ends of the five decay parameters, at low and high sample rates and with the
// floating-point modes the plug-in runs in (flush-to-zero, denormals-are-zero): the line gains are normal
// floats, the high-frequency gain per pass is the one ReverbTime asks for, the shelf as the network runs it
// (in double precision) dies away instead of ringing for ever, and the decay graph has finite times.
TEST(DelayNetworkTest, LineFiltersHoldAtEveryEndOfTheDecayParameters)
{
    const unsigned savedMode = _mm_getcsr();
    _mm_setcsr(savedMode | 0x8040u);
    const int decayParameters[] = {Reverberation::ReverbTime, Reverberation::LowBoost,
                                   Reverberation::CrossOverFreq, Reverberation::CutOffFreq,
                                   Reverberation::RoomSize};
    for (double fs : {8000.0, 44100.0, 192000.0, 384000.0})
    {
        Reverberation reverb;
        ASSERT_TRUE(reverb.prepare(ChannelConfiguration(1, fs), ChannelConfiguration(1, fs)));
        for (int ends = 0; ends < 32; ++ends)
        {
            for (int k = 0; k < 5; ++k)
            {
                float minimum = 0.0f, maximum = 0.0f;
                reverb.getParameterRange(decayParameters[k], minimum, maximum);
                reverb.setParameter(decayParameters[k], (ends >> k) & 1 ? maximum : minimum, true);
            }
            SCOPED_TRACE(testing::Message() << fs << " Hz, ends " << ends);
            const float reverbTime = reverb.getParameter(Reverberation::ReverbTime);
            const float roomFactor = reverb.getParameter(Reverberation::RoomSize) / 100.0f * 4.0f + 1.0f;
            for (int line = 0; line < Reverberation::numLines; ++line)
            {
                SCOPED_TRACE(line);
                const float gain = reverb.getLineGain(line);
                ASSERT_GE(gain, FLT_MIN);
                ASSERT_LE(gain, 0.25f);
                const FilterCoefficients shelf = reverb.getShelfCoefficients(line);
                const float length = roomFactor / (30.0f - static_cast<float>(line) * 16.75f / 16.0f);
                const double high = std::pow(1000.0, -static_cast<double>(length) / reverbTime) / 4.0;
                EXPECT_NEAR(gain * std::abs(shelf.getResponse(-1.0)) / high, 1.0, 1e-4);
                if (line % 15 != 0)
                    continue;
                // Noise, then silence: two seconds later the shelf's own ringing has died away.
                IirFilterBank64 filter;
                filter.setCoefficients(1, shelf);
                Signal<double> x(1, 2048);
                std::minstd_rand random(static_cast<unsigned>(ends));
                for (int i = 0; i < x.numSamples; ++i)
                    x[0][i] = std::uniform_real_distribution<double>(-1.0, 1.0)(random);
                filter.process(x, x);
                double driven = 0.0;
                for (int i = 0; i < x.numSamples; ++i)
                    driven = std::max(driven, std::fabs(x[0][i]));
                ASSERT_TRUE(std::isfinite(driven));
                Signal<double> tail(1, static_cast<int>(fs) * 2);
                std::fill(tail[0], tail[0] + tail.numSamples, 0.0);
                filter.process(tail, tail);
                double ringing = 0.0;
                for (int i = tail.numSamples - 1024; i < tail.numSamples; ++i)
                    ringing = std::max(ringing, std::fabs(tail[0][i]));
                EXPECT_LT(ringing, 1e-3 * driven);
            }
            for (float f : {0.0f, 1000.0f, static_cast<float>(fs) * 0.4f})
            {
                const float time = reverb.getDecayTime(f);
                EXPECT_TRUE(std::isfinite(time) && time > 0.0f) << f << " Hz: " << time;
            }
        }
    }
    _mm_setcsr(savedMode);
}

// |B(z) / A(z)| at z = e^(-j omega) for taps b0 .. bN, a0 .. aN as a filter of the IIR primitives realises
// them: every tap divided by a0 in the taps' own precision, then evaluated in long double (at 0 Hz the sums
// of the taps are exact).
template <typename T> double realisedMagnitude(const std::vector<T>& taps, double omega)
{
    const size_t n = taps.size() / 2;
    const T r = T(1) / taps[n];
    const std::complex<long double> z = std::polar(1.0L, -static_cast<long double>(omega));
    std::complex<long double> numerator = static_cast<long double>(taps[0] * r);
    std::complex<long double> denominator = 1.0L;
    std::complex<long double> power = 1.0L;
    for (size_t k = 1; k < n; ++k)
    {
        power *= z;
        numerator += static_cast<long double>(taps[k] * r) * power;
        denominator += static_cast<long double>(taps[n + k] * r) * power;
    }
    return static_cast<double>(std::abs(numerator / denominator));
}

// Every line's loop gain per pass (4 x line gain x shelf x low-pass: the Hadamard mix gains 4) as the taps
// its filters run with realise it, against the design, at 0 Hz, half the rate and 400 frequencies between,
// at every combination of the ends of the five decay parameters (where the shelf always runs) and at rates
// from 8 to 384 kHz. The mix is 4 x an orthogonal matrix, so no line above 1 means no growth. Near 1 the
// loss per pass (1 - gain) sets the rate of decay: the realised loss stays within 1 % of the designed one,
// so the tail falls at the asked rate within 1 %. Float shelves missed by up to 6 % of the gain itself at
// 50 Hz and 192 kHz, tenfold the loss a 32 s decay asks.
TEST(DelayNetworkTest, RealisedLoopGainFollowsTheDesignAtEveryEnd)
{
    using P = ReverbParameters;
    const auto end = [](int index, int ends, int bit)
    { return (ends >> bit) & 1 ? P::rows[index].maximum : P::rows[index].minimum; };
    for (double fs : {8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0})
    {
        double worst = 0.0;
        for (int ends = 0; ends < 32; ++ends)
        {
            DelayNetwork::Settings settings;
            settings.numChannels = 1;
            settings.sampleRate = fs;
            settings.reverbTime = end(P::ReverbTime, ends, 0);
            settings.lowBoost = end(P::LowBoost, ends, 1);
            settings.crossOverFreq = end(P::CrossOverFreq, ends, 2);
            settings.cutOffFreq = end(P::CutOffFreq, ends, 3);
            settings.roomFactor = end(P::RoomSize, ends, 4) / 100.0f * 4.0f + 1.0f;
            DelayNetwork network;
            network.updateLineFilters(settings);
            for (int line = 0; line < DelayNetwork::numLines; ++line)
            {
                SCOPED_TRACE(testing::Message() << fs << " Hz, ends " << ends << ", line " << line);
                const double gain = 4.0 * network.getLineGain(line);
                const FilterCoefficients shelf = network.getShelfCoefficients(line);
                const FilterCoefficients lowPass = network.getLowPassCoefficients(line);
                const auto shelfTaps = network.getShelfTaps(line);
                const auto lowPassTaps = network.getLowPassTaps(line);
                for (int k = 0; k <= 401; ++k)
                {
                    const double omega = k == 0 ? 0.0 : M_PI * std::pow(1e-6, (401 - k) / 400.0);
                    const std::complex<double> point = std::polar(1.0, -omega);
                    const double designed =
                        gain * std::abs(shelf.getResponse(point)) * std::abs(lowPass.getResponse(point));
                    const double realised =
                        gain * realisedMagnitude(shelfTaps, omega) * realisedMagnitude(lowPassTaps, omega);
                    ASSERT_LT(designed, 1.0) << omega;
                    ASSERT_LT(realised, 1.0) << omega;
                    const double error = std::fabs(realised - designed) / (1.0 - designed);
                    ASSERT_LE(error, 0.01) << omega << ": realised " << realised << ", designed " << designed;
                    worst = std::max(worst, error);
                }
            }
        }
        std::printf("%.0f Hz: realised loss per pass within %.2e of the designed\n", fs, worst);
    }
}

// A plain model of the network, one sample at a time in double precision: the lines read their oldest sample,
// gain, shelf (when LowBoost is away from 100) and low-pass, the 16-point Hadamard mix, and the write-back
// with the permutation and the input split 0.65 / 0.35.
struct NetworkModel
{
    struct Iir
    {
        std::vector<double> b, a, z;
        explicit Iir(const FilterCoefficients& c) : b(c.b), a(c.a), z(c.b.size(), 0.0)
        {
            for (size_t k = 0; k < b.size(); ++k)
            {
                b[k] /= c.a[0];
                a[k] /= c.a[0];
            }
        }
        double run(double x)
        {
            const double y = b[0] * x + z[0];
            for (size_t k = 1; k < b.size(); ++k)
                z[k - 1] = b[k] * x - a[k] * y + (k < z.size() - 1 ? z[k] : 0.0);
            return y;
        }
    };

    NetworkModel(Reverberation& reverb, int numChannels, bool shelf) : n(numChannels), useShelf(shelf)
    {
        for (int i = 0; i < 16; ++i)
        {
            gains[static_cast<size_t>(i)] = reverb.getLineGain(i);
            for (int ch = 0; ch < n; ++ch)
            {
                lines.emplace_back(static_cast<size_t>(reverb.getLineLength(i, ch)), 0.0);
                positions.push_back(0);
                shelves.emplace_back(reverb.getShelfCoefficients(i));
                lowPasses.emplace_back(reverb.getLowPassCoefficients(i));
            }
        }
    }

    int source(int line, int ch) const
    {
        if (n >= 4 && line % 2 == 0)
            return (ch + 2) % n;
        return n == 1 ? ch : (ch ^ 1);
    }

    std::vector<double> step(const std::vector<double>& x)
    {
        std::vector<std::vector<double>> v(16, std::vector<double>(static_cast<size_t>(n)));
        for (int i = 0; i < 16; ++i)
            for (int ch = 0; ch < n; ++ch)
            {
                const size_t k = static_cast<size_t>(i * n + ch);
                double y = lines[k][positions[k]] * static_cast<double>(gains[static_cast<size_t>(i)]);
                if (useShelf)
                    y = shelves[k].run(y);
                v[static_cast<size_t>(i)][static_cast<size_t>(ch)] = lowPasses[k].run(y);
            }
        for (int h = 1; h < 16; h *= 2)
            for (int s = 0; s < 16; s += 2 * h)
                for (int k = 0; k < h; ++k)
                    for (int ch = 0; ch < n; ++ch)
                    {
                        double& a = v[static_cast<size_t>(s + k)][static_cast<size_t>(ch)];
                        double& b = v[static_cast<size_t>(s + k + h)][static_cast<size_t>(ch)];
                        const double sum = a + b;
                        b = a - b;
                        a = sum;
                    }
        for (int i = 0; i < 16; ++i)
            for (int ch = 0; ch < n; ++ch)
            {
                const size_t k = static_cast<size_t>(i * n + ch);
                const int from = source(i, ch);
                lines[k][positions[k]] = v[static_cast<size_t>(i)][static_cast<size_t>(from)] +
                                         0.35 * x[static_cast<size_t>(from)] +
                                         0.65 * x[static_cast<size_t>(ch)];
                positions[k] = (positions[k] + 1) % lines[k].size();
            }
        return v[15];
    }

    int n;
    bool useShelf;
    std::array<float, 16> gains{};
    std::vector<std::vector<double>> lines;
    std::vector<size_t> positions;
    std::vector<Iir> shelves, lowPasses;
};

TEST(DelayNetworkTest, MatchesTheSampleBySampleModel)
{
    struct Case
    {
        int layoutChannels;
        int reverbChannels;
        float lowBoost;
        int blockLength;
    };
    // RoomSize 0 makes the shortest line 1600 samples: 4096-sample blocks run as chunks of 1600, 1600, 896.
    const Case cases[] = {
        {1, 1, 150.0f, 4096}, {2, 2, 100.0f, 512}, {6, 4, 101.0f, 4096}, {6, 4, 60.0f, 300}};
    for (const Case& c : cases)
    {
        Reverberation reverb;
        ASSERT_TRUE(reverb.prepare(ChannelConfiguration(c.layoutChannels, 48000),
                                   ChannelConfiguration(c.layoutChannels, 48000)));
        ASSERT_EQ(reverb.getNumReverbChannels(), c.reverbChannels);
        reverb.setParameter(Reverberation::RoomSize, 0.0f, true);
        reverb.setParameter(Reverberation::LowBoost, c.lowBoost, true);
        reverb.setParameter(Reverberation::CutOffFreq, 5000.0f, true);
        reverb.reset();
        NetworkModel model(reverb, c.reverbChannels, std::fabs(c.lowBoost - 100.0f) > 1.0f);

        const int total = 4096;
        double worst = 0.0;
        double peak = 0.0;
        int t = 0;
        while (t < total)
        {
            const int n = std::min(c.blockLength, total - t);
            Signal<float> send(c.reverbChannels, n, 0.0f);
            for (int ch = 0; ch < c.reverbChannels; ++ch)
                for (int i = 0; i < n; ++i)
                    if (t + i == 10 * (ch + 1)) // one impulse per channel, at different times
                        send[ch][i] = 1.0f;
            const Signal<float> out = reverb.processLateReverb(send);
            ASSERT_EQ(out.numSamples, n);
            for (int i = 0; i < n; ++i)
            {
                std::vector<double> x(static_cast<size_t>(c.reverbChannels));
                for (int ch = 0; ch < c.reverbChannels; ++ch)
                    x[static_cast<size_t>(ch)] = send[ch][i];
                const std::vector<double> y = model.step(x);
                for (int ch = 0; ch < c.reverbChannels; ++ch)
                {
                    worst = std::max(worst, std::fabs(y[static_cast<size_t>(ch)] - out[ch][i]));
                    peak = std::max(peak, std::fabs(y[static_cast<size_t>(ch)]));
                }
            }
            t += n;
        }
        EXPECT_GT(peak, 0.01) << c.reverbChannels;
        EXPECT_LT(worst, 1e-4 * peak) << c.reverbChannels << " channels, block " << c.blockLength;
    }
}

TEST(DelayNetworkTest, NothingBeforeTheShortestLine)
{
    Reverberation reverb;
    ASSERT_TRUE(reverb.prepare(ChannelConfiguration(2, 48000), ChannelConfiguration(2, 48000)));
    const int shortest = reverb.getLineLength(0, 0);
    const Signal<float> out = reverb.processLateReverb(impulse(2, 8192));
    for (int ch = 0; ch < 2; ++ch)
    {
        // Each channel's line 0 is its shortest; channel 1's lines are longer than channel 0's.
        for (int i = 0; i < shortest; ++i)
            ASSERT_EQ(out[ch][i], 0.0f) << i;
        EXPECT_NE(out[ch][reverb.getLineLength(0, ch)], 0.0f);
    }
}

TEST(DelayNetworkTest, EmptyShortestLineGivesSilenceInsteadOfHanging)
{
    // At 20 Hz line 0 holds int(2.2 / 30 x 20) = 1 sample; at 10 Hz with RoomSize 0 none.
    Reverberation reverb;
    ASSERT_TRUE(reverb.prepare(ChannelConfiguration(1, 10.0), ChannelConfiguration(1, 10.0)));
    reverb.setParameter(Reverberation::RoomSize, 0.0f, true);
    ASSERT_EQ(reverb.getLineLength(0, 0), 0);
    const Signal<float> late = reverb.processLateReverb(impulse(1, 64));
    EXPECT_EQ(late.numChannels, 1);
    EXPECT_EQ(late.numSamples, 64);
    EXPECT_EQ(peakOf(late), 0.0f);
    const Signal<float> out = reverb.process(impulse(1, 64));
    EXPECT_EQ(out.numSamples, 64);
    EXPECT_TRUE(std::isfinite(peakOf(out)));
}

// ---- What a listener measures
// -------------------------------------------------------------------------------

// A signal through two band-pass sections at `centre` Hz (Q = sqrt(2)), in double precision.
std::vector<double> bandPassed(const std::vector<float>& signal, double centre, double sampleRate)
{
    std::vector<double> band(signal.begin(), signal.end());
    for (int pass = 0; pass < 2; ++pass)
    {
        const FilterCoefficients c = FilterCoefficients::makeBandPass(centre, std::sqrt(2.0), sampleRate);
        const double b0 = c.b[0] / c.a[0], b1 = c.b[1] / c.a[0], b2 = c.b[2] / c.a[0];
        const double a1 = c.a[1] / c.a[0], a2 = c.a[2] / c.a[0];
        double z1 = 0.0, z2 = 0.0;
        for (double& x : band)
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            x = y;
        }
    }
    return band;
}

// Least-squares line through points (t, level in dB); the time a fall of 60 dB takes along it.
struct DecayFit
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    void add(double t, double db)
    {
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
        ++count;
    }
    double decayTime() const { return -60.0 * (count * sxx - sx * sx) / (count * sxy - sx * sy); }
};

// T30 of an impulse response in the octave band at 1 kHz: Schroeder backward integration, least-squares line
// between -5 and -35 dB, extrapolated to 60 dB.
double measureT30(const std::vector<float>& response, double sampleRate)
{
    const std::vector<double> band = bandPassed(response, 1000.0, sampleRate);
    std::vector<double> energy(band.size());
    double sum = 0.0;
    for (size_t i = band.size(); i-- > 0;)
    {
        sum += band[i] * band[i];
        energy[i] = sum;
    }
    DecayFit fit;
    for (size_t i = 0; i < energy.size(); ++i)
    {
        const double db = 10.0 * std::log10(energy[i] / energy[0]);
        if (db <= -5.0 && db >= -35.0)
            fit.add(static_cast<double>(i) / sampleRate, db);
    }
    return fit.decayTime();
}

TEST(DelayNetworkTest, T30AtOneKilohertzFollowsTheDecayTime)
{
    for (float reverbTime : {0.5f, 2.0f, 8.0f})
    {
        Reverberation reverb;
        reverb.blockSize = 512;
        ASSERT_TRUE(reverb.prepare(ChannelConfiguration(1, 48000), ChannelConfiguration(1, 48000)));
        reverb.setParameter(Reverberation::ReverbTime, reverbTime, true);
        reverb.setParameter(Reverberation::BypassER, 1.0f, true);
        reverb.setParameter(Reverberation::BypassDrySignal, 1.0f, true);
        reverb.setParameter(Reverberation::ReverbLevel, 0.0f, true);
        reverb.reset();
        const int blocks = static_cast<int>(48000.0 * (reverbTime * 0.75 + 0.5) / 512.0) + 1;
        std::vector<float> response;
        for (int b = 0; b < blocks; ++b)
        {
            const Signal<float> out = reverb.process(b == 0 ? impulse(1, 512) : Signal<float>(1, 512, 0.0f));
            response.insert(response.end(), out[0], out[0] + 512);
        }
        const double t30 = measureT30(response, 48000.0);
        const double expected = reverb.getDecayTime(1000.0f);
        RecordProperty("T30_" + std::to_string(reverbTime), std::to_string(t30));
        std::printf("ReverbTime %.1f s: getDecayTime(1 kHz) %.3f s, measured T30 %.3f s\n", reverbTime,
                    expected, t30);
        EXPECT_NEAR(t30, expected, 0.1 * expected) << "ReverbTime " << reverbTime;
    }
}

// The late tail at 192 kHz with the cross-over at its lowest and LowBoost at its highest: ReverbTime 32 s
// asks for 64 s well below 50 Hz (63 s at 5 Hz by the decay graph, 51 s at 20 Hz). One second of a 5 Hz
// tone, then only a low noise (-94 dBFS peak, above the silence threshold), for `seconds`. Returns the
// decay time of the 5 Hz band fitted over one-second windows from 5 s to the end, and the 64 s asked.
// Through the whole processor (early reflections and dry signal off) or through the late reverberation
// alone.
struct LowTail
{
    double measured;
    double asked;
};

LowTail renderLowTail(double seconds, bool wholeProcessor)
{
    const double fs = 192000.0;
    const int block = 4096;
    Reverberation reverb;
    reverb.blockSize = block;
    EXPECT_TRUE(reverb.prepare(ChannelConfiguration(1, fs), ChannelConfiguration(1, fs)));
    reverb.setParameter(Reverberation::ReverbTime, 32.0f, true);
    reverb.setParameter(Reverberation::LowBoost, 200.0f, true);
    reverb.setParameter(Reverberation::CrossOverFreq, 50.0f, true);
    reverb.setParameter(Reverberation::CutOffFreq, 1000.0f, true);
    reverb.setParameter(Reverberation::RoomSize, 0.0f, true);
    reverb.setParameter(Reverberation::BypassER, 1.0f, true);
    reverb.setParameter(Reverberation::BypassDrySignal, 1.0f, true);
    reverb.setParameter(Reverberation::ReverbLevel, 0.0f, true);
    reverb.reset();

    std::minstd_rand random(45);
    std::uniform_real_distribution<float> noise(-2e-5f, 2e-5f);
    std::vector<float> output;
    const long total = static_cast<long>(seconds * fs);
    output.reserve(static_cast<size_t>(total));
    Signal<float> in(1, block);
    for (long t = 0; t < total; t += block)
    {
        for (int i = 0; i < block; ++i)
        {
            const long at = t + i;
            in[0][i] = noise(random);
            if (at < static_cast<long>(fs))
                in[0][i] += 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 5.0 * at / fs));
        }
        const Signal<float> out = wholeProcessor ? reverb.process(in) : reverb.processLateReverb(in);
        output.insert(output.end(), out[0], out[0] + block);
    }
    if (wholeProcessor)
    {
        EXPECT_EQ(reverb.getSilenceSeconds(), 0.0f);
    }

    const std::vector<double> band = bandPassed(output, 5.0, fs);
    DecayFit fit;
    const size_t window = static_cast<size_t>(fs);
    for (size_t start = static_cast<size_t>(5.0 * fs); start + window <= band.size(); start += window)
    {
        double energy = 0.0;
        for (size_t i = start; i < start + window; ++i)
            energy += band[i] * band[i];
        fit.add(static_cast<double>(start) / fs, 10.0 * std::log10(energy));
    }
    return {fit.decayTime(), 2.0 * 32.0};
}

// Float shelves made this tail grow (by about 0.8 dB/s; at 384 kHz it was no longer finite within 16 s).
// 20 s of the late reverberation alone in the normal suite; over a minute through the whole processor in
// the long suite.
TEST(DelayNetworkTest, LowFrequencyTailDecaysAtTheAskedRate)
{
    const LowTail tail = renderLowTail(20.0, false);
    std::printf("5 Hz band over 20 s: decay time %.1f s, asked %.1f s\n", tail.measured, tail.asked);
    EXPECT_NEAR(tail.measured, tail.asked, 0.1 * tail.asked);
}

TEST(DelayNetworkSlowTest, LowFrequencyTailDecaysAtTheAskedRateForAMinute)
{
    if (std::getenv("KQ_SLOW") == nullptr)
        GTEST_SKIP() << "long case: run ctest -L slow";
    const LowTail tail = renderLowTail(65.0, true);
    std::printf("5 Hz band over 65 s: decay time %.1f s, asked %.1f s\n", tail.measured, tail.asked);
    EXPECT_NEAR(tail.measured, tail.asked, 0.1 * tail.asked);
}

} // namespace
} // namespace kelm::audio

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
    reverb.setParameter(Reverberation::RoomSize, 0.0f, false);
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
    reverb.setParameter(Reverberation::CutOffFreq, 20000.0f, false);
    reverb.setParameter(Reverberation::CrossOverFreq, 20000.0f, false);
    reverb.setParameter(Reverberation::LowBoost, 150.0f, false);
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
    reverb.setParameter(Reverberation::LowBoost, 150.0f, false);
    reverb.setParameter(Reverberation::ReverbTime, 4.0f, false);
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
// floats, the high-frequency gain per pass is the one ReverbTime asks for, the shelf as the float filters
// run it dies away instead of ringing for ever, and the decay graph has finite times.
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
                reverb.setParameter(decayParameters[k], (ends >> k) & 1 ? maximum : minimum, false);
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
                IirFilterBank filter;
                filter.setCoefficients(1, shelf);
                Signal<float> x(1, 2048, 0.0f);
                std::minstd_rand random(static_cast<unsigned>(ends));
                for (int i = 0; i < x.numSamples; ++i)
                    x[0][i] = std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
                filter.process(x, x);
                const float driven = peakOf(x);
                ASSERT_TRUE(std::isfinite(driven));
                Signal<float> tail(1, static_cast<int>(fs) * 2, 0.0f);
                filter.process(tail, tail);
                float ringing = 0.0f;
                for (int i = tail.numSamples - 1024; i < tail.numSamples; ++i)
                    ringing = std::max(ringing, std::fabs(tail[0][i]));
                EXPECT_LT(ringing, 1e-3f * driven);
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
        reverb.setParameter(Reverberation::RoomSize, 0.0f, false);
        reverb.setParameter(Reverberation::LowBoost, c.lowBoost, false);
        reverb.setParameter(Reverberation::CutOffFreq, 5000.0f, false);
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
    reverb.setParameter(Reverberation::RoomSize, 0.0f, false);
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

// T30 of an impulse response in the octave band at 1 kHz: band-pass (two second-order sections), Schroeder
// backward integration, least-squares line between -5 and -35 dB, extrapolated to 60 dB.
double measureT30(const std::vector<float>& response, double sampleRate)
{
    std::vector<double> band(response.begin(), response.end());
    for (int pass = 0; pass < 2; ++pass)
    {
        const FilterCoefficients c = FilterCoefficients::makeBandPass(1000.0, std::sqrt(2.0), sampleRate);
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
    std::vector<double> energy(band.size());
    double sum = 0.0;
    for (size_t i = band.size(); i-- > 0;)
    {
        sum += band[i] * band[i];
        energy[i] = sum;
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    for (size_t i = 0; i < energy.size(); ++i)
    {
        const double db = 10.0 * std::log10(energy[i] / energy[0]);
        if (db <= -5.0 && db >= -35.0)
        {
            const double t = static_cast<double>(i) / sampleRate;
            sx += t;
            sy += db;
            sxx += t * t;
            sxy += t * db;
            ++count;
        }
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return -60.0 / slope;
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

} // namespace
} // namespace kelm::audio

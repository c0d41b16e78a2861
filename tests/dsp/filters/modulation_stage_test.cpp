#include "dsp/filters/modulation_stage.h"
#include "support/click_meter.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace kelm::audio
{
namespace
{

Signal<float> ramp(int numChannels, int n, int start)
{
    Signal<float> s(numChannels, n);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < n; ++i)
            s[ch][i] = std::sin(0.05f * static_cast<float>(start + i) + static_cast<float>(ch));
    return s;
}

// The reverberation processor's mapping: depth in % and rate in Hz to the stage's depth in seconds.
float depthSeconds(float depthPercent, float rateHz)
{
    return depthPercent / 100.0f * 3.0f / rateHz / 1000.0f;
}

TEST(ModulationStage, InterpolationFilterTaps)
{
    // The values to 7 decimals.
    const double expected[] = {-0.0034614, 0.0, 0.0392996,  0.0, -0.1467073, 0.0, 0.6123899, 1.0,
                               0.6123899,  0.0, -0.1467073, 0.0, 0.0392996,  0.0, -0.0034614};
    const auto taps = ModulationStage::makeInterpolationFilter();
    double sum = 0.0;
    for (int i = 0; i < ModulationStage::filterLength; ++i)
    {
        EXPECT_NEAR(taps[i], expected[i], 5e-8) << i;
        EXPECT_EQ(taps[i], taps[14 - i]) << i;
        sum += taps[i];
    }
    EXPECT_EQ(taps[7], 1.0f);
    EXPECT_NEAR(sum, 2.0, 5e-3);
}

TEST(ModulationStage, WindowLengthAndNoiseLevel)
{
    struct Case
    {
        float staticDelay, depth, sampleRate;
        int window;
    };
    const Case cases[] = {
        {0.0f, depthSeconds(20.0f, 1.0f), 48000.0f, 115},   // 115.2 truncated
        {0.0f, depthSeconds(100.0f, 0.1f), 48000.0f, 5760}, // the largest depth
        {0.0f, 0.0f, 48000.0f, 15},                         // the filter length is the minimum
        {0.0f, 0.00001f, 44100.0f, 15},
        {0.001f, 0.0005f, 96000.0f, 384}, // 2 x 96000 x (0.001 + 0.001)
    };
    for (const Case& c : cases)
    {
        ModulationStage stage;
        stage.prepare(2, c.sampleRate);
        stage.setParameters(c.staticDelay, c.depth, 1.0f, 0.0f, 0.0f);
        EXPECT_EQ(stage.getWindowLength(), c.window) << c.depth;
        EXPECT_EQ(stage.getMaxOffset(), std::max(c.staticDelay, c.depth));
    }

    ModulationStage stage;
    stage.prepare(2, 48000.0f);
    stage.setParameters(0.0f, depthSeconds(20.0f, 1.0f), 1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(stage.getGenerator().getNoiseLevel(), 30.98f, 0.005f);
    stage.setParameters(0.0f, depthSeconds(20.0f, 4.0f), 4.0f, 0.0f, 0.0f);
    EXPECT_NEAR(stage.getGenerator().getNoiseLevel(), 15.49f, 0.005f);
}

TEST(ModulationStage, DepthZeroIsAFixedDelayOfElevenSamples)
{
    ModulationStage stage;
    stage.prepare(3, 48000.0f);
    stage.setParameters(0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    std::vector<std::vector<float>> in(3), out(3);
    int start = 0;
    for (int n : {64, 1, 13, 256, 100})
    {
        const Signal<float> x = ramp(3, n, start);
        const Signal<float> y = stage.process(x);
        ASSERT_EQ(y.numChannels, 3);
        ASSERT_EQ(y.numSamples, n);
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < n; ++i)
            {
                in[ch].push_back(x[ch][i]);
                out[ch].push_back(y[ch][i]);
            }
        start += n;
    }
    for (int ch = 0; ch < 3; ++ch)
        for (int t = 0; t < start; ++t)
            ASSERT_NEAR(out[ch][t], t >= 11 ? in[ch][t - 11] : 0.0f, 2e-6f) << ch << " " << t;
}

TEST(ModulationStage, EqualSettingsGiveEqualOutput)
{
    const float depth = depthSeconds(60.0f, 0.7f);
    ModulationStage a, b;
    for (ModulationStage* s : {&a, &b})
    {
        s->prepare(2, 44100.0f);
        s->setParameters(0.0f, depth, 0.7f, 0.0f, 0.0f);
    }
    bool moved = false;
    for (int k = 0; k < 20; ++k)
    {
        const Signal<float> x = ramp(2, 512, 512 * k);
        const Signal<float> ya = a.process(x);
        const Signal<float> yb = b.process(x);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ(ya[ch][i], yb[ch][i]);
        moved = moved || ya[0][511] != ya[1][511];
    }
    EXPECT_TRUE(moved);
}

// A steady 440 Hz tone through one change of the stage's settings, gliding over 20 ms: the change puts
// nothing above 3 kHz (no jump of the read, no restart of the drift, no silence where a deeper window begins),
// and the tone keeps its level throughout.
TEST(ModulationStage, ChangesGlideWithoutAClick)
{
    const float fs = 48000.0f;
    struct Case
    {
        const char* name;
        float depthBefore, rateBefore, depthAfter, rateAfter;
        bool bypassBefore, bypassAfter;
    };
    const Case cases[] = {
        {"depth 20 -> 22 %", depthSeconds(20.0f, 1.0f), 1.0f, depthSeconds(22.0f, 1.0f), 1.0f, false, false},
        {"rate 1 -> 1.08 Hz", depthSeconds(20.0f, 1.0f), 1.0f, depthSeconds(20.0f, 1.08f), 1.08f, false, false},
        {"deepest", depthSeconds(1.0f, 5.0f), 5.0f, depthSeconds(100.0f, 0.1f), 0.1f, false, false},
        {"shallowest", depthSeconds(100.0f, 0.1f), 0.1f, depthSeconds(1.0f, 5.0f), 5.0f, false, false},
        {"in", depthSeconds(20.0f, 1.0f), 1.0f, depthSeconds(20.0f, 1.0f), 1.0f, true, false},
        {"out", depthSeconds(100.0f, 0.1f), 0.1f, depthSeconds(100.0f, 0.1f), 0.1f, false, true},
    };
    constexpr int block = 64;
    const int total = static_cast<int>(1.5f * fs);
    const int changeAt = total / 2 / block * block;
    const std::vector<float> tone = testsupport::softSine(total, 440.0, fs, 4800);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModulationStage stage;
        stage.prepare(2, fs);
        stage.setGlideLength(960);
        stage.reserve(block);
        stage.setParameters(0.0f, depthSeconds(100.0f, 0.1f), 0.1f, 0.0f, 0.0f);
        stage.setParameters(0.0f, c.depthBefore, c.rateBefore, 0.0f, 0.0f);
        stage.setBypassed(c.bypassBefore);
        stage.reset();
        std::vector<std::vector<float>> out(2);
        Signal<float> x(2, block);
        for (int at = 0; at < total; at += block)
        {
            if (at == changeAt)
            {
                stage.setParameters(0.0f, c.depthAfter, c.rateAfter, 0.0f, 0.0f);
                stage.setBypassed(c.bypassAfter);
            }
            for (int ch = 0; ch < 2; ++ch)
                std::copy_n(tone.begin() + at, block, x[ch]);
            const Signal<float> y = stage.process(x);
            for (int ch = 0; ch < 2; ++ch)
                out[ch].insert(out[ch].end(), y[ch], y[ch] + block);
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_LT(testsupport::clickLevel(out[ch], fs, changeAt - 4800, total), -60.0) << "channel " << ch;
            // The tone's peak over every 10 ms: no dip, no silence.
            for (int at = changeAt - 4800; at + 480 <= total; at += 480)
            {
                const float peak = std::abs(*std::max_element(out[ch].begin() + at, out[ch].begin() + at + 480,
                                                              [](float a, float b) { return std::abs(a) < std::abs(b); }));
                ASSERT_GT(peak, 0.9f) << "channel " << ch << " at " << at;
            }
        }
    }
}

// The drift after a reset is the one a stage that never ran gives: changes and blocks before it leave
// nothing behind, so renders repeat.
TEST(ModulationStage, AResetRestartsTheDriftFromItsSeed)
{
    const float fs = 44100.0f;
    ModulationStage used, fresh;
    for (ModulationStage* s : {&used, &fresh})
    {
        s->prepare(2, fs);
        s->setGlideLength(882);
        s->setParameters(0.0f, depthSeconds(100.0f, 0.1f), 0.1f, 0.0f, 0.0f);
        s->setParameters(0.0f, depthSeconds(60.0f, 0.7f), 0.7f, 0.0f, 0.0f);
    }
    for (int k = 0; k < 30; ++k)
    {
        if (k == 10)
            used.setParameters(0.0f, depthSeconds(30.0f, 2.0f), 2.0f, 0.0f, 0.0f);
        if (k == 20)
            used.setParameters(0.0f, depthSeconds(60.0f, 0.7f), 0.7f, 0.0f, 0.0f);
        used.process(ramp(2, 100, 100 * k));
    }
    used.reset();
    fresh.reset();
    for (int k = 0; k < 20; ++k)
    {
        const Signal<float> x = ramp(2, 333, 333 * k);
        const Signal<float> a = used.process(x);
        const Signal<float> b = fresh.process(x);
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ(std::memcmp(a[ch], b[ch], 333 * sizeof(float)), 0) << k;
    }
}

TEST(ModulationGenerator, OffsetsStayWithinTheDepthAndAreSmooth)
{
    ModulationGenerator g;
    g.setFormat(4, 48000.0);
    const float depth = 0.002f;
    g.setParameters(0.0f, 2.0f, depth, 0.0f, 0.0f);
    float largest = 0.0f;
    float largestStep = 0.0f;
    float previous = 0.0f;
    for (int k = 0; k < 40; ++k)
    {
        const Signal<float> o = g.generate(1200);
        ASSERT_EQ(o.numChannels, 4);
        for (int i = 0; i < 1200; ++i)
        {
            for (int ch = 0; ch < 4; ++ch)
                ASSERT_LE(std::abs(o[ch][i]), depth);
            largest = std::max(largest, std::abs(o[0][i]));
            largestStep = std::max(largestStep, std::abs(o[0][i] - previous));
            previous = o[0][i];
        }
    }
    // The low-passed noise uses a good part of the depth but moves slowly (2 Hz at 48 kHz).
    EXPECT_GT(largest, 0.2f * depth);
    EXPECT_LT(largestStep, 0.01f * depth);

    // A non-zero offset is added after the limit.
    g.setParameters(1.0f, 2.0f, depth, 0.0f, 0.0f);
    const Signal<float> o = g.generate(100);
    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR(o[0][i], 1.0f, depth * 1.0001f);
}

TEST(ModulationStage, NeverReadsPastItsWindow)
{
    // Depths whose window length 4 x depth x fs lies just below or on an integer, read at the largest offset
    // (the depth) and one float step beyond it: the last sample's right neighbour would lie one past the
    // window. The window ends at a page that cannot be read.
    const float fs = 48000.0f;
    const int n = 512;
    const long page = sysconf(_SC_PAGESIZE);
    for (int k = 40; k < 4000; k += 97)
    {
        float depth = static_cast<float>(k) / (4.0f * fs);
        for (int step = 0; step < 4; ++step, depth = std::nextafter(depth, 0.0f))
        {
            ModulationStage stage;
            stage.prepare(1, fs);
            stage.setParameters(0.0f, depth, 1.0f, 0.0f, 0.0f);
            const int windowSize = stage.getWindowLength() + 2 * n;
            const size_t bytes = ((windowSize * sizeof(float) + page - 1) / page + 1) * page;
            void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            ASSERT_NE(block, MAP_FAILED);
            char* guard = static_cast<char*>(block) + bytes - page;
            ASSERT_EQ(mprotect(guard, page, PROT_NONE), 0);
            float* window = reinterpret_cast<float*>(guard) - windowSize;
            for (int i = 0; i < windowSize; ++i)
                window[i] = static_cast<float>(i);

            for (float offset : {depth, std::nextafter(depth, 1.0f)})
            {
                std::vector<float> positions(n, ((offset + depth) * fs) * 2.0f), output(n);
                detail::readModulated(window, windowSize, positions.data(), output.data(), n);
                for (int j = 0; j < n; ++j)
                    ASSERT_LE(output[j], static_cast<float>(windowSize - 1)) << depth << " " << j;
                EXPECT_GE(output[n - 1], static_cast<float>(windowSize - 2)) << depth;
            }
            munmap(block, bytes);
        }
    }
}

// The read in plain per-sample form; the stage reads four samples at a time and must give the same bits,
// also where a position falls below the window (held at its first sample), on or past its last sample
// (held at the last pair) and for NaN offsets.
TEST(ModulationStage, ModulatedReadEqualsThePerSampleFormula)
{
    const int windowSize = 64;
    std::vector<float> window(windowSize);
    for (int i = 0; i < windowSize; ++i)
        window[static_cast<size_t>(i)] = std::sin(0.3f * static_cast<float>(i)) - 0.2f;
    const float maxOffset = 0.0002f, fs = 48000.0f;
    const float nan = std::nanf("");
    // Per offset: far below, just below 0, exactly 0 (p = 2j), inside, at and past the last sample, NaN.
    const std::vector<float> offsets = {-1.0f,   -0.0002f, -0.00019f, 0.0f, 0.00001f,  0.0001f,   -0.00005f,
                                        0.0002f, 0.00025f, 0.1f,      nan,  0.000123f, -0.000199f};
    const int n = static_cast<int>(offsets.size());
    std::vector<float> output(static_cast<size_t>(n)), positions(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
        positions[static_cast<size_t>(j)] = ((offsets[static_cast<size_t>(j)] + maxOffset) * fs) * 2.0f;
    detail::readModulated(window.data(), windowSize, positions.data(), output.data(), n);
    const int last = windowSize - 1;
    for (int j = 0; j < n; ++j)
    {
        const float q = positions[static_cast<size_t>(j)];
        int i = 0;
        float f = 0.0f;
        if (q >= static_cast<float>(last - 2 * j))
        {
            i = last - 1;
            f = 1.0f;
        }
        else if (q > static_cast<float>(-2 * j))
        {
            i = 2 * j + static_cast<int>(std::floor(q));
            f = q - std::floor(q);
        }
        const float expected =
            (1.0f - f) * window[static_cast<size_t>(i)] + f * window[static_cast<size_t>(i) + 1];
        EXPECT_EQ(std::memcmp(&output[static_cast<size_t>(j)], &expected, sizeof(float)), 0) << j;
    }
}

bool allZero(const Signal<float>& y)
{
    for (int ch = 0; ch < y.numChannels; ++ch)
        for (int i = 0; i < y.numSamples; ++i)
            if (y[ch][i] != 0.0f)
                return false;
    return true;
}

bool allFinite(const Signal<float>& y)
{
    for (int ch = 0; ch < y.numChannels; ++ch)
        for (int i = 0; i < y.numSamples; ++i)
            if (!std::isfinite(y[ch][i]))
                return false;
    return true;
}

// Calls in orders the processor never makes: each is harmless, and a block the stage cannot serve comes out
// silent in the input's shape.
TEST(ModulationStage, UnpreparedOrUnsetStageIsHarmless)
{
    ModulationStage stage;
    stage.reset();
    EXPECT_TRUE(allZero(stage.process(ramp(2, 32, 0))));
    stage.setParameters(0.0f, 0.001f, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(allZero(stage.process(ramp(2, 32, 0))));
    stage.prepare(2, 48000.0f);
    const Signal<float> y = stage.process(ramp(2, 32, 0));
    ASSERT_EQ(y.numChannels, 2);
    ASSERT_EQ(y.numSamples, 32);
    EXPECT_TRUE(allZero(y));

    // Set up for two channels, then prepared for four at another rate: until the parameters come again, the
    // window and the generator's noise belong to the old format and are not used, also after a reset.
    stage.setParameters(0.0f, 0.001f, 1.0f, 0.0f, 0.0f);
    EXPECT_FALSE(allZero(stage.process(ramp(2, 256, 0))));
    stage.prepare(4, 96000.0f);
    EXPECT_TRUE(allZero(stage.process(ramp(4, 256, 0))));
    stage.reset();
    EXPECT_TRUE(allZero(stage.process(ramp(4, 256, 0))));
    stage.setParameters(0.0f, 0.001f, 1.0f, 0.0f, 0.0f);
    const Signal<float> four = stage.process(ramp(4, 256, 0));
    ASSERT_EQ(four.numChannels, 4);
    EXPECT_FALSE(allZero(four));

    // Blocks of another channel count than prepared.
    for (const int channels : {1, 3, 8})
    {
        const Signal<float> other = stage.process(ramp(channels, 64, 0));
        EXPECT_EQ(other.numChannels, channels);
        EXPECT_EQ(other.numSamples, 64);
        EXPECT_TRUE(allZero(other)) << channels;
    }

    // No channels.
    for (const int channels : {0, -1})
    {
        stage.prepare(channels, 48000.0f);
        stage.setParameters(0.0f, 0.001f, 1.0f, 0.0f, 0.0f);
        stage.reset();
        EXPECT_EQ(stage.process(Signal<float>(0, 16)).numSamples, 16);
    }
}

// Depths no processor sets (NaN, infinite, negative, huge) give a window within bounds and finite output.
TEST(ModulationStage, ParametersOutsideTheirRangeStayBounded)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float staticDelay, depth;
        int window;
    };
    const Case cases[] = {
        {0.0f, std::nanf(""), 15}, {std::nanf(""), 0.0f, 15}, {0.0f, -1.0f, 15},
        {0.0f, inf, 1 << 22},      {1e9f, 0.0f, 1 << 22},     {-inf, 1.0f, 15},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.staticDelay << " " << c.depth);
        ModulationStage stage;
        stage.prepare(1, 48000.0f);
        stage.setParameters(c.staticDelay, c.depth, 1.0f, 0.0f, 0.0f);
        EXPECT_EQ(stage.getWindowLength(), c.window);
        stage.reset();
        const Signal<float> y = stage.process(ramp(1, 64, 0));
        EXPECT_EQ(y.numSamples, 64);
        EXPECT_TRUE(allFinite(y));
    }
}

// One stage re-prepared again and again with other channel counts, rates, blocks and depths, as hosts do
// across suspends: after each prepare it gives the bits of a new stage prepared alike, whatever it held and
// was fed before (here blocks of NaN, infinities and huge values at the end of each format). The generator's
// low-pass keeps its state while the channel count stays, as its filter bank does, so where the count repeats
// the depth is 0 and the offsets are 0 whatever that state is.
TEST(ModulationStage, ReprepareStartsAfreshInEveryFormat)
{
    struct Format
    {
        int channels;
        float sampleRate;
        int block;
        float depth;
    };
    const Format formats[] = {
        {1, 22050.0f, 333, 0.0011f}, {4, 192000.0f, 64, 0.03f},  {2, 8000.0f, 1, 0.0006f},
        {4, 96000.0f, 2048, 0.01f},  {4, 44100.0f, 7, 0.0f},     {8, 48000.0f, 2048, 0.005f},
        {3, 192000.0f, 333, 0.03f},  {4, 22050.0f, 7, 0.002f},   {1, 8000.0f, 2048, 0.03f},
        {2, 192000.0f, 1, 0.0001f},  {6, 44100.0f, 64, 0.0006f}, {6, 96000.0f, 333, 0.0f},
    };
    const float inf = std::numeric_limits<float>::infinity();
    ModulationStage stage;
    for (int round = 0; round < 4; ++round)
        for (const Format& f : formats)
        {
            SCOPED_TRACE(testing::Message()
                         << "round " << round << ": " << f.channels << " channels, " << f.sampleRate
                         << " Hz, block " << f.block << ", depth " << f.depth);
            ModulationStage fresh;
            for (ModulationStage* s : {&stage, &fresh})
            {
                s->prepare(f.channels, f.sampleRate);
                s->setParameters(0.0f, f.depth, 1.0f, 0.0f, 0.0f);
            }
            for (int b = 0; b < 3; ++b)
            {
                const Signal<float> x = ramp(f.channels, f.block, b * f.block);
                const Signal<float> y = stage.process(x);
                const Signal<float> expected = fresh.process(x);
                ASSERT_EQ(y.numChannels, f.channels);
                ASSERT_EQ(y.numSamples, f.block);
                for (int ch = 0; ch < f.channels; ++ch)
                    ASSERT_EQ(std::memcmp(y[ch], expected[ch], sizeof(float) * static_cast<size_t>(f.block)),
                              0)
                        << "block " << b << ", channel " << ch;
            }
            Signal<float> poison(f.channels, f.block, std::nanf(""));
            for (int ch = 0; ch < f.channels; ++ch)
                poison[ch][0] = ch % 2 == 0 ? inf : 3e38f;
            stage.process(poison);
        }
}

} // namespace
} // namespace kelm::audio

// One block through the whole processor: bypass switches, the silent state, level ramps, re-partitioning,
// reproducibility and bounded output at the extremes of every parameter.
#include "dsp/reverb/reverberation.h"

#include "reverb/reverberation_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kelm::audio
{
namespace
{

using test::impulse;
using test::peakOf;

std::unique_ptr<Reverberation> makeStereo(int blockLength = 512)
{
    auto reverb = std::make_unique<Reverberation>();
    reverb->blockSize = blockLength;
    reverb->prepare(ChannelConfiguration(2, 48000), ChannelConfiguration(2, 48000));
    return reverb;
}

TEST(BlockProcessingTest, AllBypassedWithoutPreDelayIsSilence)
{
    auto reverb = makeStereo();
    for (int p : {Reverberation::BypassDrySignal, Reverberation::BypassLateReverb, Reverberation::BypassER})
        reverb->setParameter(p, 1.0f, true);
    for (int b = 0; b < 4; ++b)
    {
        const Signal<float> out = reverb->process(Signal<float>(2, 512, 0.5f));
        ASSERT_EQ(out.numChannels, 2);
        EXPECT_EQ(peakOf(out), 0.0f) << b;
    }
}

TEST(BlockProcessingTest, DryOnlyAndWetOnly)
{
    // Late and early bypassed: the output is the dry input at 0 dB.
    auto dryOnly = makeStereo();
    dryOnly->setParameter(Reverberation::BypassLateReverb, 1.0f, true);
    dryOnly->setParameter(Reverberation::BypassER, 1.0f, true);
    const Signal<float> in = impulse(2, 512, 5);
    const Signal<float> out = dryOnly->process(in);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(out[ch][i], in[ch][i]);

    // Dry bypassed, early reflections off: nothing before the shortest line.
    auto wetOnly = makeStereo();
    wetOnly->setParameter(Reverberation::BypassDrySignal, 1.0f, true);
    wetOnly->setParameter(Reverberation::BypassER, 1.0f, true);
    const auto blocks = test::runBlocks(*wetOnly, impulse(2, 512), 12);
    const int shortest = wetOnly->getLineLength(0, 0);
    float before = 0.0f, after = 0.0f;
    for (int b = 0; b < 12; ++b)
        for (int i = 0; i < 512; ++i)
            for (int ch = 0; ch < 2; ++ch)
                (b * 512 + i < shortest ? before : after) =
                    std::max(b * 512 + i < shortest ? before : after, std::fabs(blocks[size_t(b)][ch][i]));
    // Only the rounding of the post equaliser's FFT frames reaches ahead of the tail.
    EXPECT_GT(after, 0.0f);
    EXPECT_LT(before, 1e-6f * after);
}

TEST(BlockProcessingTest, SilentStateAfterTwiceTheDecayAndBack)
{
    auto reverb = makeStereo(4096);
    reverb->setParameter(Reverberation::DryLevel, -20.0f, true);
    reverb->process(Signal<float>(2, 4096, 0.0f));
    // Defaults: limit 2 x (2 x 1 + 0) = 4 s. Input at the threshold counts as silence; 4096-sample blocks at
    // 48 kHz pass 4 s in the 47th block.
    const Signal<float> quiet(2, 4096, 2.5e-6f);
    int firstSilent = -1;
    for (int b = 1; b < 60 && firstSilent < 0; ++b)
    {
        const Signal<float> out = reverb->process(quiet);
        if (reverb->getSilenceSeconds() > 4.0f)
        {
            firstSilent = b;
            // Silent: the dry mapping alone, without the dry level.
            EXPECT_EQ(out[0][17], 2.5e-6f);
            EXPECT_EQ(out[1][4095], 2.5e-6f);
        }
    }
    EXPECT_EQ(firstSilent, 46);
    // Either sign of 1e-5 wakes it, and so does a negative constant.
    for (float level : {1e-5f, -1e-5f})
    {
        Signal<float> loud(2, 4096, 0.0f);
        loud[1][100] = test::opaque(level);
        const Signal<float> out = reverb->process(loud);
        EXPECT_EQ(reverb->getSilenceSeconds(), 0.0f) << level;
        EXPECT_NE(out[1][100], level) << level; // the dry level applies again
    }
    reverb->process(quiet);
    EXPECT_GT(reverb->getSilenceSeconds(), 0.0f);
    reverb->process(Signal<float>(2, 4096, -0.5f));
    EXPECT_EQ(reverb->getSilenceSeconds(), 0.0f);
}

// A level change glides along a half cosine over 20 ms (960 samples at 48 kHz), the same samples whatever the
// block length, then holds.
TEST(BlockProcessingTest, DryLevelGlidesAlongAHalfCosineOverTwentyMilliseconds)
{
    const float target = std::pow(10.0f, -6.0f / 20.0f);
    for (const int blockLength : {16, 64, 512})
    {
        SCOPED_TRACE(blockLength);
        auto reverb = makeStereo(blockLength);
        reverb->setParameter(Reverberation::BypassLateReverb, 1.0f, true);
        reverb->setParameter(Reverberation::BypassER, 1.0f, true);
        const Signal<float> ones(2, blockLength, 1.0f);
        reverb->process(ones);
        reverb->setParameter(Reverberation::DryLevel, -6.0f, true);
        std::vector<float> left;
        while (left.size() < 1200)
        {
            const Signal<float> out = reverb->process(ones);
            left.insert(left.end(), out[0], out[0] + blockLength);
        }
        for (int i : {0, 100, 480, 700, 959})
        {
            const float expected =
                1.0f + (target - 1.0f) * (1.0f - std::cos(static_cast<float>(M_PI) * i / 960.0f)) / 2.0f;
            EXPECT_NEAR(left[static_cast<size_t>(i)], expected, 1e-5f) << i;
        }
        for (int i : {960, 1100})
            EXPECT_EQ(left[static_cast<size_t>(i)], target) << i;
    }
}

// After a reset (a host's resume), levels and switches set before the first sound hold from its first sample,
// however much silence came first: an export after a change of DryLevel starts at the new gain, without a
// glide from the old one.
TEST(BlockProcessingTest, LevelsSetBeforeTheFirstSoundHoldFromIt)
{
    for (const int silentBlocks : {0, 3})
    {
        SCOPED_TRACE(silentBlocks);
        auto reverb = makeStereo(256);
        reverb->setParameter(Reverberation::BypassLateReverb, 1.0f, true);
        reverb->setParameter(Reverberation::BypassER, 1.0f, true);
        const Signal<float> ones(2, 256, 1.0f);
        for (int b = 0; b < 4; ++b)
            reverb->process(ones);
        reverb->reset();
        for (int b = 0; b < silentBlocks; ++b)
            reverb->process(Signal<float>(2, 256, 0.0f));
        reverb->setParameter(Reverberation::DryLevel, -12.0f, true);
        const Signal<float> out = reverb->process(ones);
        const float gain = std::pow(10.0f, -12.0f / 20.0f);
        for (int i : {0, 1, 100, 255})
            EXPECT_EQ(out[1][i], gain) << i;
    }
}

TEST(BlockProcessingTest, EqualSettingsGiveBitIdenticalOutput)
{
    auto a = makeStereo();
    auto b = makeStereo();
    for (auto* r : {a.get(), b.get()})
    {
        r->setParameter(Reverberation::ModulationDepth, 60.0f, true);
        r->setParameter(Reverberation::StereoSpread, 40.0f, true);
        r->setParameter(Reverberation::PreDelay, 20.0f, true);
    }
    Signal<float> noise(2, 512);
    int seed = 7;
    for (int ch = 0; ch < 2; ++ch)
        vp_random_gauss_f32(noise[ch], 512, 0.0f, 0.3f, &seed);
    // a's caller keeps every block until the next one (the engine must not write into a block still held);
    // b's caller lets go at once (the engine may reuse the storage). Both must give the same samples.
    Signal<float> held;
    Signal<float> heldCopy;
    for (int block = 0; block < 30; ++block)
    {
        const Signal<float> in = block < 3 ? noise : Signal<float>(2, 512, 0.0f);
        const Signal<float> x = a->process(in);
        const Signal<float> y = b->process(in);
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ(std::memcmp(x[ch], y[ch], 512 * sizeof(float)), 0) << block;
        if (held.hasStorage())
        {
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ(std::memcmp(held[ch], heldCopy[ch], 512 * sizeof(float)), 0) << block;
        }
        held = x;
        heldCopy = x.clone();
    }
}

// Blocks up to the longest so far keep the partitioning; a longer one re-partitions for its length.
TEST(BlockProcessingTest, LongerBlocksRepartitionAndKeepRunning)
{
    auto reverb = makeStereo();
    int longest = 512;
    for (int n : {512, 256, 441, 1024, 64, 4096})
    {
        const Signal<float> out = reverb->process(impulse(2, n));
        longest = std::max(longest, n);
        EXPECT_EQ(out.numSamples, n);
        EXPECT_EQ(reverb->getConvolverBlockSize(), longest) << n;
        EXPECT_TRUE(std::isfinite(peakOf(out)));
    }
}

TEST(BlockProcessingTest, EmptyBlockChangesNothing)
{
    auto a = makeStereo();
    auto b = makeStereo();
    const Signal<float> in = impulse(2, 512);
    a->process(in);
    b->process(in);
    const Signal<float> empty = a->process(Signal<float>(2, 0));
    EXPECT_EQ(empty.numChannels, 2);
    EXPECT_EQ(empty.numSamples, 0);
    EXPECT_EQ(a->getConvolverBlockSize(), 512);
    for (int block = 0; block < 4; ++block)
    {
        const Signal<float> x = a->process(Signal<float>(2, 512, 0.0f));
        const Signal<float> y = b->process(Signal<float>(2, 512, 0.0f));
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ(std::memcmp(x[ch], y[ch], 512 * sizeof(float)), 0) << block;
    }
}

// Each parameter at each end of its range in turn, every run long enough for the pre-delayed output of the
// longest line's second pass: the feedback reaches the output at every extreme.
TEST(BlockProcessingTest, FiniteAtEveryParameterExtreme)
{
    // Mono into 5.1: the mapped path with four reverb channels.
    Reverberation reverb;
    reverb.blockSize = 256;
    reverb.prepare(ChannelConfiguration(1, 48000), ChannelConfiguration(6, 48000));
    for (int index = 0; index < Reverberation::NumParameters; ++index)
    {
        const auto& spec = Reverberation::rows[static_cast<size_t>(index)];
        for (float value : {spec.minimum, spec.maximum})
        {
            reverb.setParameter(index, value, true);
            int longest = 0;
            for (int ch = 0; ch < 4; ++ch)
                longest = std::max(longest, reverb.getLineLength(Reverberation::numLines - 1, ch));
            const int numBlocks = (reverb.getPreDelayTarget() + 2 * longest) / 256 + 2;
            float peak = 0.0f;
            for (int b = 0; b < numBlocks; ++b)
            {
                const Signal<float> out =
                    reverb.process(b == 0 ? impulse(1, 256) : Signal<float>(1, 256, 0.0f));
                ASSERT_EQ(out.numChannels, 6);
                peak = std::max(peak, peakOf(out));
                ASSERT_TRUE(std::isfinite(peak)) << spec.name << " " << value << " block " << b;
            }
            EXPECT_LT(peak, 100.0f) << spec.name << " " << value;
        }
        reverb.setParameter(index, spec.defaultValue, true);
    }
}

// Every parameter that lengthens or strengthens the reverberation at its limit together, on the largest
// layout, fed noise for a thousand blocks (over five seconds): the output stays finite and bounded.
TEST(BlockProcessingTest, FiniteWithEveryReverberantParameterAtItsLimitForAThousandBlocks)
{
    Reverberation reverb;
    reverb.blockSize = 256;
    reverb.prepare(ChannelConfiguration(8, 48000), ChannelConfiguration(8, 48000));
    test::setLongestAndLoudest(reverb);
    Signal<float> noise(8, 256);
    int seed = 17;
    float peak = 0.0f;
    for (int b = 0; b < 1000; ++b)
    {
        for (int ch = 0; ch < 8; ++ch)
            vp_random_gauss_f32(noise[ch], 256, 0.0f, 0.1f, &seed);
        peak = std::max(peak, peakOf(reverb.process(noise)));
        ASSERT_TRUE(std::isfinite(peak)) << b;
    }
    EXPECT_LT(peak, 1000.0f);
}

} // namespace
} // namespace kelm::audio

// Hosts split their blocks wherever they like (at automation events, loop points, the end of a range) or vary
// the length all the time. The processor's output must not depend on where the blocks end: one stream
// rendered in any sequence of block lengths equals the same stream in constant blocks, sample by sample, up
// to float rounding.
#include "dsp/reverb/reverberation.h"

#include "reverb/reverberation_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kelm::audio
{
namespace
{

constexpr int referenceBlock = 512;

// Noise, a pause long enough for the tail to ring on its own, and a second burst into the running tail.
Signal<float> testStream(int numChannels, int total)
{
    Signal<float> x(numChannels, total, 0.0f);
    int seed = 23;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        vp_random_gauss_f32(x[ch], total / 4, 0.0f, 0.3f, &seed);
        vp_random_gauss_f32(x[ch] + total / 2, total / 8, 0.0f, 0.3f, &seed);
    }
    return x;
}

// The whole stream through a processor in blocks whose lengths come from nextLength (the last one cut to
// what is left), concatenated.
Signal<float> render(Reverberation& reverb, const Signal<float>& x, const std::function<int()>& nextLength)
{
    Signal<float> y;
    for (int start = 0; start < x.numSamples;)
    {
        const int n = std::min(nextLength(), x.numSamples - start);
        const Signal<float> block = reverb.process(x.getSamples(start, n));
        if (!y.hasStorage())
            y = Signal<float>(block.numChannels, x.numSamples, 0.0f);
        for (int ch = 0; ch < block.numChannels; ++ch)
            vp_copy_f32(block[ch], y[ch] + start, n);
        start += n;
    }
    return y;
}

std::function<int()> cycle(std::vector<int> lengths)
{
    return [lengths, i = std::size_t{0}]() mutable { return lengths[i++ % lengths.size()]; };
}

struct Split
{
    std::string name;
    std::function<std::function<int()>()> make;
};

std::vector<Split> splits()
{
    return {
        // 1024-sample blocks cut at an automation event in every third block.
        {"automation_768_256",
         [] {
             return cycle({1024, 1024, 768, 256});
         }},
        {"511_1",
         [] {
             return cycle({512, 512, 511, 1});
         }},
        {"512_512_300_212",
         [] {
             return cycle({512, 512, 300, 212});
         }},
        // Cut within the prepared length: the convolvers switch heads without re-partitioning.
        {"512_384_128",
         [] {
             return cycle({512, 384, 128});
         }},
        {"random_1_512",
         []
         {
             return std::function<int()>(
                 [rng = std::mt19937(9), pick = std::uniform_int_distribution<int>(1, 512)]() mutable
                 { return pick(rng); });
         }},
        {"random_1_4096",
         []
         {
             return std::function<int()>(
                 [rng = std::mt19937(5), pick = std::uniform_int_distribution<int>(1, 4096)]() mutable
                 { return pick(rng); });
         }},
    };
}

struct Variant
{
    std::string name;
    int numInputs;
    int numOutputs;
    // Parameters set beyond the defaults (which modulate the tail).
    std::vector<std::pair<int, float>> settings;
};

// Largest |a - b| over every sample, relative to the largest |a|.
float relativeDifference(const Signal<float>& a, const Signal<float>& b)
{
    float peak = 0.0f;
    float difference = 0.0f;
    for (int ch = 0; ch < a.numChannels; ++ch)
        for (int i = 0; i < a.numSamples; ++i)
        {
            peak = std::max(peak, std::fabs(a[ch][i]));
            difference = std::max(difference, std::fabs(a[ch][i] - b[ch][i]));
        }
    return peak > 0.0f ? difference / peak : difference;
}

std::unique_ptr<Reverberation> makeWetOnly(const Variant& v)
{
    auto reverb = std::make_unique<Reverberation>();
    reverb->blockSize = referenceBlock;
    reverb->prepare(ChannelConfiguration(v.numInputs, 48000), ChannelConfiguration(v.numOutputs, 48000));
    // The wet signal alone: the dry path is the same in any blocking and would hide it.
    reverb->setParameter(Reverberation::BypassDrySignal, 1.0f, true);
    for (const auto& [index, value] : v.settings)
        reverb->setParameter(index, value, true);
    // A parameter change ramps the levels or crossfades the pre-delay over the next block, whatever its
    // length; the settings here are the starting point, not a change.
    reverb->reset();
    return reverb;
}

// Every split sequence against constant blocks, with and without each wet part, stereo and a mapped layout,
// and with every stage of the wet path running (the deepest modulation, a pre-delay, stereo spread).
TEST(BlockLengthTest, AnySplitSequenceEqualsConstantBlocks)
{
    using R = Reverberation;
    const std::vector<Variant> variants = {
        {"stereo_full", 2, 2, {}},
        {"stereo_late_only", 2, 2, {{R::BypassER, 1.0f}}},
        {"stereo_early_only", 2, 2, {{R::BypassLateReverb, 1.0f}}},
        {"stereo_to_5_1", 2, 6, {}},
        {"stereo_every_stage",
         2,
         2,
         {{R::ModulationDepth, 100.0f},
          {R::ModulationRate, 0.1f},
          {R::PreDelay, 20.0f},
          {R::StereoSpread, 40.0f}}},
    };
    constexpr int total = 60000;
    for (const Variant& v : variants)
    {
        const Signal<float> x = testStream(v.numInputs, total);
        auto reference = makeWetOnly(v);
        const Signal<float> expected = render(*reference, x, cycle({referenceBlock}));
        ASSERT_GT(test::peakOf(expected), 1e-3f) << v.name;
        for (const Split& split : splits())
        {
            auto reverb = makeWetOnly(v);
            const Signal<float> got = render(*reverb, x, split.make());
            ASSERT_EQ(got.numSamples, total);
            const float difference = relativeDifference(expected, got);
            EXPECT_LT(difference, 1e-5f) << v.name << " " << split.name;
        }
    }
}

} // namespace
} // namespace kelm::audio

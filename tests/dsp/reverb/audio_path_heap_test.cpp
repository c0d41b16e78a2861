// The engine's process allocates nothing from the first block after prepare on: through level ramps,
// pre-delay crossfades, stereo spread, the late tail's shelves, each bypass switch, the modulation stage
// switched off and on, an empty block, a block with a non-finite sample and the silent path, with and without
// channel mapping.
#include "reverberation_test_support.h"
#include "support/heap_counter.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace kelm::audio::test
{
namespace
{

using testsupport::HeapCallCounter;

// Cheap changes only (their setParameter does no rebuild that matters here); each is set before a block and
// undone before the next.
struct Change
{
    int index;
    float value;
};
constexpr std::array<Change, 9> kChanges{{
    {Reverberation::DryLevel, -6.0f},
    // Away from 100 the late tail runs its shelves, through a work signal of their own.
    {Reverberation::LowBoost, 150.0f},
    {Reverberation::ReverbLevel, 3.0f},
    {Reverberation::PreDelay, 20.0f},
    {Reverberation::StereoSpread, 40.0f},
    {Reverberation::ModulationDepth, 0.0f},
    {Reverberation::BypassER, 1.0f},
    {Reverberation::BypassLateReverb, 1.0f},
    {Reverberation::BypassDrySignal, 1.0f},
}};

// Heap calls of one process call, the returned handle dropped as a host's wrapper drops it.
long processCalls(Reverberation& reverb, const Signal<float>& input)
{
    const HeapCallCounter counter;
    {
        const Signal<float> output = reverb.process(input);
        EXPECT_EQ(output.numSamples, input.numSamples);
        EXPECT_EQ(output.numChannels, reverb.outputConfiguration.numChannels);
    }
    return counter.calls().total();
}

TEST(ReverberationAudioPathHeap, NoHeapCallInAnyBlock)
{
    if (!testsupport::heapCountingAvailable())
        GTEST_SKIP() << "the sanitizers' heap is not counted";
    constexpr int n = 256;
    for (const auto& [inputs, outputs] : {std::pair{1, 1}, {2, 2}, {1, 4}, {6, 6}, {8, 8}})
    {
        SCOPED_TRACE(testing::Message() << inputs << " in, " << outputs << " out");
        Reverberation reverb;
        reverb.blockSize = n;
        ASSERT_TRUE(
            reverb.prepare(ChannelConfiguration(inputs, 48000.0), ChannelConfiguration(outputs, 48000.0)));
        Signal<float> noise(inputs, n);
        int seed = 3;
        for (int ch = 0; ch < inputs; ++ch)
            vp_random_gauss_f32(noise[ch], n, 0.0f, 0.1f, &seed);

        for (int block = 0; block < 8; ++block)
            EXPECT_EQ(processCalls(reverb, noise), 0) << "block " << block;
        // Some hosts send empty blocks, and a faulty plug-in upstream non-finite samples.
        const Signal<float> empty(inputs, 0);
        EXPECT_EQ(processCalls(reverb, empty), 0) << "empty block";
        const Signal<float> faulty = noise.clone();
        faulty[0][7] = std::numeric_limits<float>::quiet_NaN();
        EXPECT_EQ(processCalls(reverb, faulty), 0) << "non-finite sample";
        for (const Change& change : kChanges)
        {
            const float before = reverb.getParameter(change.index);
            reverb.setParameter(change.index, change.value, false);
            EXPECT_EQ(processCalls(reverb, noise), 0) << "parameter " << change.index;
            reverb.setParameter(change.index, before, false);
            EXPECT_EQ(processCalls(reverb, noise), 0) << "parameter " << change.index << " back";
        }
        // Past twice the decay time of silence the blocks take the dry-only path.
        const Signal<float> silence(inputs, n, 0.0f);
        long silentCalls = 0;
        for (int block = 0; block < 4 * 48000 / n + 8; ++block)
            silentCalls += processCalls(reverb, silence);
        EXPECT_GT(reverb.getSilenceSeconds(), 4.0f);
        EXPECT_EQ(silentCalls, 0);
    }
}

} // namespace
} // namespace kelm::audio::test

// The engine's process allocates nothing from the first block after prepare on: through level ramps,
// pre-delay crossfades, stereo spread, the late tail's shelves, each bypass switch, the modulation stage
// switched off and on, an empty block, a block with a non-finite sample and the silent path, with and without
// channel mapping.
#include "reverberation_test_support.h"
#include "support/heap_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace kelm::audio::test
{
namespace
{

using testsupport::HeapCallCounter;

// Cheap changes only (their rebuilds, where they have one, run in update on the setting thread, as a real-time
// host's worker runs them; process takes them over); each is set before a block and undone before the next.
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

// A processor prepared for blocks of up to n samples, and a block of noise of that length.
std::pair<std::unique_ptr<Reverberation>, Signal<float>> preparedWithNoise(int inputs, int outputs, int n)
{
    auto reverb = std::make_unique<Reverberation>();
    // As a real-time host runs it: offline, process builds what changes on its own thread.
    reverb->setRealtime(true);
    reverb->blockSize = n;
    EXPECT_TRUE(
        reverb->prepare(ChannelConfiguration(inputs, 48000.0), ChannelConfiguration(outputs, 48000.0)));
    Signal<float> noise(inputs, n);
    int seed = 3;
    for (int ch = 0; ch < inputs; ++ch)
        vp_random_gauss_f32(noise[ch], n, 0.0f, 0.1f, &seed);
    return {std::move(reverb), std::move(noise)};
}

TEST(ReverberationAudioPathHeap, NoHeapCallInAnyBlock)
{
    if (!testsupport::heapCountingAvailable())
        GTEST_SKIP() << "the sanitizers' heap is not counted";
    constexpr int n = 256;
    for (const auto& [inputs, outputs] : {std::pair{1, 1}, {2, 2}, {1, 4}, {6, 6}, {8, 8}})
    {
        SCOPED_TRACE(testing::Message() << inputs << " in, " << outputs << " out");
        auto [processor, noise] = preparedWithNoise(inputs, outputs, n);
        Reverberation& reverb = *processor;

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
            reverb.setParameter(change.index, change.value, true);
            EXPECT_EQ(processCalls(reverb, noise), 0) << "parameter " << change.index;
            reverb.setParameter(change.index, before, true);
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

// A host that cuts its blocks at automation points, or varies their length at random, within the prepared
// length: the convolvers take every length as prepared.
TEST(ReverberationAudioPathHeap, NoHeapCallForAnyBlockLengthUpToThePreparedOne)
{
    if (!testsupport::heapCountingAvailable())
        GTEST_SKIP() << "the sanitizers' heap is not counted";
    constexpr int maxBlock = 512;
    for (const auto& [inputs, outputs] : {std::pair{2, 2}, {1, 4}, {8, 8}})
    {
        SCOPED_TRACE(testing::Message() << inputs << " in, " << outputs << " out");
        auto [processor, noise] = preparedWithNoise(inputs, outputs, maxBlock);
        Reverberation& reverb = *processor;
        std::vector<Signal<float>> blocks;
        for (int n : {512, 384, 128})
            blocks.push_back(noise.getSamples(0, n));
        uint32_t random = 17;
        for (int i = 0; i < 300; ++i)
        {
            random = random * 1664525u + 1013904223u;
            blocks.push_back(noise.getSamples(0, 1 + static_cast<int>((random >> 8) % maxBlock)));
        }
        long worst = 0;
        for (int round = 0; round < 100; ++round)
            for (int i = 0; i < 3; ++i)
                worst = std::max(worst, processCalls(reverb, blocks[static_cast<std::size_t>(i)]));
        EXPECT_EQ(worst, 0) << "512, 384, 128";
        for (std::size_t i = 3; i < blocks.size(); ++i)
            worst = std::max(worst, processCalls(reverb, blocks[i]));
        EXPECT_EQ(worst, 0) << "random 1 .. 512";
        EXPECT_EQ(reverb.getConvolverBlockSize(), maxBlock);
    }
}

} // namespace
} // namespace kelm::audio::test

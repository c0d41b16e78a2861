// The built module's audio path allocates nothing: processReplacing, called as a playing host's audio thread
// calls it (at the sample rate's pace: a host that renders faster gets the offline behaviour, which builds on
// the calling thread), makes no heap call (allocation or free) from the first block on, while any one parameter is automated
// every block (level ramps, pre-delay crossfades, rebuilt lines and responses), in the silent state, after a
// restart, across block-length changes within the prepared maximum and in calls longer than the host
// announced. The host's setParameter calls make none either: in real time they leave the rebuilds to the
// processor's worker.
#include "host_support.h"

#include "layout.h"
#include "support/heap_counter.h"
#include "vst2_access.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace kelm::hosttest
{
namespace
{

using testsupport::HeapCallCounter;
using testsupport::HeapCalls;

constexpr int kMaxBlock = 512;
// Hosts may call with more samples than they announced.
constexpr int kLongestCall = 4 * kMaxBlock;
constexpr int kNumParameters = 26;

struct Layout
{
    int inputs;
    int outputs;
};

class AudioThreadHeap : public LoadedModuleTest, public ::testing::WithParamInterface<Layout>
{
  protected:
    AudioThreadHeap() : LoadedModuleTest(QUELLARIN_MODULE_PATH) {}

    void SetUp() override
    {
        if (!testsupport::heapCountingAvailable())
            GTEST_SKIP() << "the sanitizers' heap is not counted";
        LoadedModuleTest::SetUp();
        ASSERT_TRUE(host::negotiateLayout(*plugin, GetParam().inputs, GetParam().outputs).applied);
        plugin->prepareToPlay(kSampleRate, kMaxBlock);
        source = noise(GetParam().inputs, kMaxBlock * kSourceBlocks, 7);
        // Every pin the module declares gets a buffer, as a host that connects all of them would give.
        inputs.assign(static_cast<size_t>(effect->numInputs), std::vector<float>(kLongestCall, 0.0f));
        outputs.assign(static_cast<size_t>(effect->numOutputs), std::vector<float>(kLongestCall, 0.0f));
        for (auto& channel : inputs)
            inputPointers.push_back(channel.data());
        for (auto& channel : outputs)
            outputPointers.push_back(channel.data());
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    // One processReplacing call of n samples, when the stream is due: the next stretch of noise, or silence.
    // Returns its heap calls. A call that comes late (a loaded machine) is not made up for by calls back to
    // back: the stream never runs ahead of real time, and the module never takes this host for an export
    // (which builds on the calling thread).
    HeapCalls processBlock(int n, bool silent = false)
    {
        const auto now = std::chrono::steady_clock::now();
        due = position == 0 ? now : std::max(due, now - std::chrono::microseconds(200));
        std::this_thread::sleep_until(due);
        due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(n / kSampleRate));
        for (int c = 0; c < GetParam().inputs; ++c)
            for (int i = 0; i < n; ++i)
                inputs[static_cast<size_t>(c)][static_cast<size_t>(i)] =
                    silent ? 0.0f : source.getSample(c, (position + i) % source.getNumSamples());
        position += n;
        const HeapCallCounter counter;
        effect->processReplacing(effect, inputPointers.data(), outputPointers.data(), n);
        return counter.calls();
    }

    static constexpr int kSourceBlocks = 16;
    juce::AudioBuffer<float> source;
    int position = 0;
    std::chrono::steady_clock::time_point due;
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<float*> inputPointers, outputPointers;
};

// Heap calls over a run of blocks: the worst block and the mean, printed for the record.
struct Tally
{
    long blocks = 0;
    HeapCalls sum;
    long worst = 0;

    void add(const HeapCalls& calls)
    {
        ++blocks;
        sum.allocations += calls.allocations;
        sum.frees += calls.frees;
        worst = std::max(worst, calls.total());
    }

    std::string text() const
    {
        const double n = static_cast<double>(std::max(blocks, 1L));
        return std::to_string(static_cast<double>(sum.allocations) / n) + " allocations and " +
               std::to_string(static_cast<double>(sum.frees) / n) + " frees per block over " +
               std::to_string(blocks) + " blocks";
    }
};

std::string layoutName(const ::testing::TestParamInfo<Layout>& info)
{
    return "In" + std::to_string(info.param.inputs) + "Out" + std::to_string(info.param.outputs);
}

// From the first block on: prepareToPlay leaves the audio path all the storage it needs, also when the host
// prepares again (a stop and restart).
TEST_P(AudioThreadHeap, SteadyStateSilenceAndRestart)
{
    Tally sound, silence, restart;
    for (int block = 0; block < 64; ++block)
        sound.add(processBlock(kMaxBlock));
    // Silence for longer than twice the default decay time: the blocks go on to the dry-only path.
    for (int block = 0; block < 400; ++block)
        silence.add(processBlock(kMaxBlock, true));
    plugin->prepareToPlay(kSampleRate, kMaxBlock);
    for (int block = 0; block < 8; ++block)
        restart.add(processBlock(kMaxBlock));
    std::cout << "sound: " << sound.text() << "\nsilence: " << silence.text()
              << "\nafter a restart: " << restart.text() << "\n";
    EXPECT_EQ(sound.worst, 0);
    EXPECT_EQ(silence.worst, 0);
    EXPECT_EQ(restart.worst, 0);
}

// Each parameter in turn takes three values in rotation, a new one before every block (0, 0.6 and 1 of its
// host range: both sides of every switch, ramps up and down, pre-delay crossfades both ways), then goes back
// to where it was; the blocks are cut as a host cuts them at automation points (512, 384, 128), then at
// random lengths, while the worker rebuilds and hands its sets over.
TEST_P(AudioThreadHeap, EveryParameterAutomatedEveryBlock)
{
    ASSERT_EQ(effect->numParams, kNumParameters);
    constexpr std::array<float, 3> values{0.0f, 0.6f, 1.0f};
    uint32_t state = 11;
    for (int p = 0; p < kNumParameters; ++p)
    {
        const float initial = effect->getParameter(effect, p);
        Tally host, audio;
        for (int block = 0; block < 24; ++block)
        {
            const HeapCallCounter hostCounter;
            effect->setParameter(effect, p, values[static_cast<size_t>(block) % values.size()]);
            host.add(hostCounter.calls());
            state = state * 1664525u + 1013904223u;
            const int n = block < 12 ? std::array<int, 3>{512, 384, 128}[static_cast<size_t>(block) % 3]
                                     : 1 + static_cast<int>((state >> 8) % kMaxBlock);
            audio.add(processBlock(n));
        }
        effect->setParameter(effect, p, initial);
        std::cout << "parameter " << p << ": processReplacing " << audio.text() << "; setParameter "
                  << host.text() << "\n";
        EXPECT_EQ(audio.worst, 0) << "parameter " << p;
        // In real time setParameter only stores and wakes the rebuild worker: a host that automates on its
        // audio thread makes no heap call there either.
        EXPECT_EQ(host.worst, 0) << "parameter " << p;
    }
}

// A host that varies its block length within the announced maximum, as one that cuts its blocks at
// automation points (512, 384, 128) or at random (1 .. 512): the convolvers take every such length as
// prepared, without re-partitioning.
TEST_P(AudioThreadHeap, BlockLengthChangesWithinThePreparedMaximum)
{
    Tally cut, random, mixed;
    for (int block = 0; block < 300; ++block)
        cut.add(processBlock(std::array<int, 3>{512, 384, 128}[static_cast<size_t>(block) % 3]));
    uint32_t state = 3;
    for (int block = 0; block < 300; ++block)
    {
        state = state * 1664525u + 1013904223u;
        random.add(processBlock(1 + static_cast<int>((state >> 8) % kMaxBlock)));
    }
    for (int round = 0; round < 4; ++round)
        for (int n : {300, 212, 511, 1, 441, 100, 128, 64, 512, 256, 384})
            mixed.add(processBlock(n));
    // A restart whose first blocks are shorter than announced.
    plugin->prepareToPlay(kSampleRate, kMaxBlock);
    for (int n : {64, 100, 384, 512})
        mixed.add(processBlock(n));
    std::cout << "512, 384, 128: " << cut.text() << "\nrandom 1..512: " << random.text()
              << "\nmixed lengths: " << mixed.text() << "\n";
    EXPECT_EQ(cut.worst, 0);
    EXPECT_EQ(random.worst, 0);
    EXPECT_EQ(mixed.worst, 0);
}

// A host that calls with more samples than it announced: the module processes such a call in pieces of the
// announced length, within the storage prepared for it.
TEST_P(AudioThreadHeap, CallsLongerThanAnnounced)
{
    processBlock(kMaxBlock);
    Tally tally;
    for (int round = 0; round < 4; ++round)
        for (int n : {2 * kMaxBlock, kLongestCall, 3 * kMaxBlock})
            tally.add(processBlock(n));
    std::cout << "calls of 2 to 4 blocks: " << tally.text() << "\n";
    EXPECT_EQ(tally.worst, 0);
}

// A freshly loaded instance (largest room) touches no page it has not written before: prepare writes every
// buffer the stream will use, so neither the first block nor the first use of a long partition later on
// faults on the audio thread. A fresh instance in a fresh heap: an instance before it would hand its touched
// pages on. What may fault is code the process runs for the first time (a few pages), against hundreds of
// pages of buffers.
TEST(FreshInstance, FirstSecondOfBlocksTouchesNoFreshPage)
{
#ifdef KQ_SANITIZED_BUILD
    GTEST_SKIP() << "the sanitizers' shadow memory faults on its own";
#endif
    const auto threadFaults = []
    {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    };
    for (const auto& [channels, rate, block] : {std::tuple{8, 48000.0, 64}, {8, 192000.0, 512}})
    {
        long faults = 0;
        {
            auto plugin = load(QUELLARIN_MODULE_PATH, block);
            ASSERT_NE(plugin, nullptr);
            Vst2::AEffect* effect = host::effectOf(*plugin);
            ASSERT_TRUE(host::negotiateLayout(*plugin, channels, channels).applied);
            effect->setParameter(effect, 7, 1.0f);
            plugin->prepareToPlay(rate, block);
            std::vector<std::vector<float>> in(static_cast<size_t>(effect->numInputs), std::vector<float>(block));
            std::vector<std::vector<float>> out(static_cast<size_t>(effect->numOutputs), std::vector<float>(block));
            std::vector<float*> inPointers, outPointers;
            const juce::AudioBuffer<float> signal = noise(channels, block, 3);
            for (int c = 0; c < effect->numInputs; ++c)
            {
                if (c < channels)
                    std::copy_n(signal.getReadPointer(c), block, in[static_cast<size_t>(c)].data());
                inPointers.push_back(in[static_cast<size_t>(c)].data());
            }
            for (auto& channel : out)
                outPointers.push_back(channel.data());
            // A second of blocks at real time's pace: long partitions are first used well into it.
            const auto start = std::chrono::steady_clock::now();
            for (int b = 0; b < static_cast<int>(rate) / block; ++b)
            {
                std::this_thread::sleep_until(start + std::chrono::duration<double>(b * block / rate));
                const long before = threadFaults();
                effect->processReplacing(effect, inPointers.data(), outPointers.data(), block);
                faults += threadFaults() - before;
            }
            plugin->releaseResources();
        }
        EXPECT_LE(faults, 16) << channels << " channels at " << rate << " Hz, blocks of " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, AudioThreadHeap, ::testing::Values(Layout{2, 2}, Layout{8, 8}), layoutName);

} // namespace
} // namespace kelm::hosttest

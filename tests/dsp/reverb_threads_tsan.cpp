// Concurrency of the reverberation processor under ThreadSanitizer: process on the audio thread while a
// second thread sets random parameters and calls update, and a third prepares for other sample rates, block
// lengths and layouts. No data race may be reported and every output sample must stay finite.
#include "dsp/reverb/reverberation.h"
#include "dsp/signal/rebuild_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace kelm::audio
{
namespace
{

// One prepare of the host thread.
struct HostStep
{
    int inputs;
    int outputs;
    double rate;
    int blockSize;
};

// numChanges parameter changes come from the automation thread, a third of them with an immediate update (an
// early-reflection rebuild costs the square of the channel count). The audio thread sends blocks of the input
// count the host thread announced last; the host announces a new count a little before its prepare, so
// blocks reach the processor in a layout it is not prepared for. In real time a rebuild worker runs the
// updates the changes wake, and hands its sets to the audio thread. With `freewheel` the audio thread switches
// the processor between real time and offline every few blocks, as the plug-in does for a host that renders
// faster than real time without saying so, while the worker runs.
void runConcurrently(const HostStep& first, const std::vector<HostStep>& steps, int numChanges,
                     bool realtime = false, bool freewheel = false)
{
    Reverberation reverb;
    RebuildWorker worker([&reverb] { reverb.update(); });
    reverb.setRealtime(realtime);
    reverb.blockSize = first.blockSize;
    ASSERT_TRUE(reverb.prepare(ChannelConfiguration(first.inputs, first.rate),
                               ChannelConfiguration(first.outputs, first.rate)));

    std::set<int> outputCounts{first.outputs};
    for (const HostStep& step : steps)
        outputCounts.insert(step.outputs);

    if (realtime)
        worker.start();
    std::atomic<bool> stop{false};
    std::atomic<int> inputs{first.inputs};
    std::atomic<int> nonFinite{0};
    std::atomic<int> unexpectedShape{0};
    std::atomic<int> blocks{0};

    std::thread audio(
        [&]
        {
            std::mt19937 random(1);
            std::normal_distribution<float> noise(0.0f, 0.2f);
            const int lengths[] = {512, 256, 441, 1024};
            int k = 0;
            while (!stop.load())
            {
                if (freewheel && k % 6 == 5)
                    reverb.setRealtime(!reverb.isRealtime());
                const int n = lengths[(k++ / 8) % 4];
                const int channels = inputs.load();
                Signal<float> in(channels, n);
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        in[ch][i] = noise(random);
                const Signal<float> out = reverb.process(in);
                if (out.numSamples != n || outputCounts.count(out.numChannels) == 0)
                    unexpectedShape.fetch_add(1);
                for (int ch = 0; ch < out.numChannels; ++ch)
                    for (int i = 0; i < out.numSamples; ++i)
                        if (!std::isfinite(out[ch][i]))
                            nonFinite.fetch_add(1);
                blocks.fetch_add(1);
            }
        });

    std::thread automation(
        [&]
        {
            std::mt19937 random(2);
            for (int change = 0; change < numChanges; ++change)
            {
                const int index = static_cast<int>(random() % Reverberation::NumParameters);
                float lo = 0.0f, hi = 0.0f;
                reverb.getParameterRange(index, lo, hi);
                const float value = std::uniform_real_distribution<float>(lo, hi)(random);
                reverb.setParameter(index, value, !realtime && change % 3 == 0);
                worker.wake();
                if (change % 5 == 0)
                    reverb.update();
                (void)reverb.getParameter(index);
                (void)reverb.getDecayTime(1000.0f);
            }
        });

    std::thread host(
        [&]
        {
            for (std::size_t k = 0; k < steps.size(); ++k)
            {
                const HostStep& step = steps[k];
                inputs.store(step.inputs);
                // Blocks of the new count meet the old layout for a while.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                // Every other prepare comes as the plug-in makes it, after a suspend that abandons the
                // worker's build under way (and before a resume that starts it again); the others while it
                // runs.
                const bool suspend = realtime && k % 2 == 0;
                if (suspend)
                {
                    reverb.stopUpdating();
                    worker.stop();
                }
                reverb.blockSize = step.blockSize;
                reverb.prepare(ChannelConfiguration(step.inputs, step.rate),
                               ChannelConfiguration(step.outputs, step.rate));
                reverb.reset();
                if (suspend)
                {
                    reverb.setRealtime(true);
                    worker.start();
                }
            }
        });

    automation.join();
    host.join();
    reverb.stopUpdating();
    worker.stop();
    // Let the audio thread run on for a few more blocks after the last change.
    const int seen = blocks.load();
    while (blocks.load() < seen + 20)
        std::this_thread::yield();
    stop.store(true);
    audio.join();

    EXPECT_EQ(nonFinite.load(), 0);
    EXPECT_EQ(unexpectedShape.load(), 0);
    EXPECT_GT(blocks.load(), 20);
}

TEST(ReverberationThreadsTest, ProcessWhileParametersChangeAndPrepareRuns)
{
    runConcurrently({2, 2, 48000.0, 512}, {{2, 2, 44100.0, 256}, {2, 2, 96000.0, 1000}, {2, 2, 48000.0, 512}},
                    150);
}

TEST(ReverberationThreadsTest, EightChannelsWhileParametersChangeAndPrepareRuns)
{
    runConcurrently({8, 8, 48000.0, 512}, {{8, 8, 44100.0, 256}, {8, 8, 48000.0, 1000}}, 20);
}

TEST(ReverberationThreadsTest, RealtimeRebuildsWhileParametersChangeAndPrepareRuns)
{
    runConcurrently({2, 2, 48000.0, 512},
                    {{2, 2, 44100.0, 256}, {8, 8, 48000.0, 512}, {2, 2, 48000.0, 1000}, {2, 2, 48000.0, 512}},
                    150, true);
}

TEST(ReverberationThreadsTest, FreewheelAndRealTimeAlternateWhileTheWorkerRebuilds)
{
    runConcurrently({2, 2, 48000.0, 512}, {{2, 2, 44100.0, 256}, {2, 2, 48000.0, 512}}, 150, true, true);
}

TEST(ReverberationThreadsTest, LayoutChangesDuringProcessing)
{
    runConcurrently({2, 2, 48000.0, 512},
                    {{8, 8, 48000.0, 512},
                     {1, 4, 48000.0, 256},
                     {6, 6, 44100.0, 512},
                     {2, 8, 48000.0, 1024},
                     {2, 2, 48000.0, 512}},
                    40);
}

} // namespace
} // namespace kelm::audio

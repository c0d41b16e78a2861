// Concurrency of the reverberation processor under ThreadSanitizer: process on the audio thread while a
// second thread sets random parameters and calls update, and a third prepares for other sample rates and
// block lengths. No data race may be reported and every output sample must stay finite.
#include "dsp/reverb/reverberation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace kelm::audio
{
namespace
{

TEST(ReverberationThreadsTest, ProcessWhileParametersChangeAndPrepareRuns)
{
    Reverberation reverb;
    reverb.blockSize = 512;
    ASSERT_TRUE(reverb.prepare(ChannelConfiguration(2, 48000), ChannelConfiguration(2, 48000)));

    std::atomic<bool> stop{false};
    std::atomic<int> nonFinite{0};
    std::atomic<int> blocks{0};

    std::thread audio(
        [&]
        {
            std::mt19937 random(1);
            const int lengths[] = {512, 256, 441, 1024};
            int k = 0;
            while (!stop.load())
            {
                const int n = lengths[(k++ / 8) % 4];
                Signal<float> in(2, n);
                std::normal_distribution<float> noise(0.0f, 0.2f);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        in[ch][i] = noise(random);
                const Signal<float> out = reverb.process(in);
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
            for (int change = 0; change < 150; ++change)
            {
                const int index = static_cast<int>(random() % Reverberation::NumParameters);
                float lo = 0.0f, hi = 0.0f;
                reverb.getParameterRange(index, lo, hi);
                const float value = std::uniform_real_distribution<float>(lo, hi)(random);
                reverb.setParameter(index, value, change % 3 == 0);
                if (change % 5 == 0)
                    reverb.update();
                (void)reverb.getParameter(index);
                (void)reverb.getDecayTime(1000.0f);
            }
        });

    std::thread host(
        [&]
        {
            const double rates[] = {44100.0, 96000.0, 48000.0};
            const int blockSizes[] = {256, 1000, 512};
            for (int k = 0; k < 3; ++k)
            {
                reverb.blockSize = blockSizes[k];
                reverb.prepare(ChannelConfiguration(2, rates[k]), ChannelConfiguration(2, rates[k]));
                reverb.reset();
            }
        });

    automation.join();
    host.join();
    // Let the audio thread run on for a few more blocks after the last change.
    const int seen = blocks.load();
    while (blocks.load() < seen + 20)
        std::this_thread::yield();
    stop.store(true);
    audio.join();

    EXPECT_EQ(nonFinite.load(), 0);
    EXPECT_GT(blocks.load(), 20);
}

} // namespace
} // namespace kelm::audio

// The worker under automation: a host that changes a rebuilding parameter before every block must still
// hear it follow. The worker rebuilds from the newest values whenever it runs; if each new change made it
// start over or threw its staged set away, no set would reach the audio path while the automation runs (the
// worker starved), and the last value might never come into force.
#include "reverberation_test_support.h"
#include "dsp/signal/rebuild_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace kelm::audio::test
{
namespace
{

using Clock = std::chrono::steady_clock;

// ERType set before every block of 128 at 48 kHz (cycling through four models), blocks paced at real time.
// The automation runs 1.5 s, and on until the first hand-over while none came (a slow machine, a sanitizer
// build). Then blocks without changes until the last model is in force and faded in. The only time bound is
// the 10 s after which either wait gives up: the test says whether the sound follows, not how fast.
TEST(RebuildFollows, ChangingERTypeEveryBlockStillHandsOverAndEndsOnTheLastValue)
{
    constexpr double rate = 48000.0;
    constexpr int n = 128;
    const auto period = std::chrono::nanoseconds(static_cast<long>(1e9 * n / rate));
    constexpr float models[] = {5.0f, 8.0f, 1.0f, 9.0f};

    Reverberation reverb;
    // Between taking the marks of the changes it builds and staging the set, an update leaves nothing dirty
    // and nothing switching: whether it runs is told by the job.
    std::atomic<bool> updating{false};
    RebuildWorker worker(
        [&]
        {
            updating.store(true);
            reverb.update();
            updating.store(false);
        });
    reverb.blockSize = n;
    reverb.setRealtime(true);
    ASSERT_TRUE(reverb.prepare(ChannelConfiguration(2, rate), ChannelConfiguration(2, rate)));
    Signal<float> noise(2, n);
    int seed = 11;
    auto deadline = Clock::now();
    const auto block = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            vp_random_gauss_f32(noise[ch], n, 0.0f, 0.1f, &seed);
        const Signal<float> out = reverb.process(noise);
        // A block that ran late is not made up for by a burst of blocks (a slow build keeps going at its
        // pace).
        deadline = std::max(deadline + period, Clock::now() - period);
        std::this_thread::sleep_until(deadline);
    };
    // The automation comes to a running stream, as the worker's hand-overs need.
    block();
    worker.start();

    const int before = reverb.getResponseHandOvers();
    const auto start = Clock::now();
    const int automated = static_cast<int>(1.5 * rate) / n;
    int changes = 0;
    while (changes < automated ||
           (reverb.getResponseHandOvers() == before && Clock::now() - start < std::chrono::seconds(10)))
    {
        reverb.setParameter(Reverberation::ERType, models[changes++ % 4], false);
        worker.wake();
        block();
    }
    EXPECT_GT(reverb.getResponseHandOvers(), before)
        << "no rebuilt set reached the audio path in " << changes << " changes: the worker starves";

    // In this order: marks are taken only inside an update, and only process (this thread) takes a staged
    // set or ends a fade.
    const auto settled = [&]
    {
        return !reverb.isEarlyDirty() && !reverb.isPostEqDirty() && !updating.load() &&
               !reverb.isSwitchingResponses();
    };
    const auto quietStart = Clock::now();
    while (!settled() && Clock::now() - quietStart < std::chrono::seconds(10))
        block();
    EXPECT_FALSE(reverb.isEarlyDirty());
    EXPECT_FALSE(reverb.isSwitchingResponses());
    EXPECT_FALSE(updating.load()) << "the last rebuild is still under way";

    reverb.stopUpdating();
    worker.stop();
}

} // namespace
} // namespace kelm::audio::test

// Concurrency of the dormant processors under ThreadSanitizer. The FIR equaliser: an audio thread processes
// while a control thread changes design parameters and now and then prepares again (the owner serialises
// those calls with its own lock, as the equaliser asks), so that its design thread designs, posts and has
// its designs taken, discarded and replaced all the while. The dereverberation: its smoothing width is set
// from a second thread while frames are smoothed with the kernel. No data race may be reported and every
// output sample must stay finite.
#include "dsp/dormant/dereverberation.h"
#include "dsp/dormant/fir_equalizer.h"
#include "spectral_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

namespace kelm::audio
{
namespace
{

using spectral_test::allFinite;
using spectral_test::makeNoise;

// An audio thread: calls processBlock(k) for k = 1, 2, ... until stopped, counting the blocks and those with
// a sample that is not finite.
class AudioThread
{
  public:
    explicit AudioThread(std::function<Signal<float>(int)> processBlock)
        : thread(
              [this, processBlock]
              {
                  for (int k = 1; !stop.load(); ++k)
                  {
                      if (!allFinite(processBlock(k)))
                          nonFinite.fetch_add(1);
                      blocks.fetch_add(1);
                  }
              })
    {
    }
    ~AudioThread()
    {
        if (thread.joinable())
            finish();
    }
    // Stops the thread and waits for it.
    void finish()
    {
        stop.store(true);
        thread.join();
    }

    std::atomic<bool> stop{false};
    std::atomic<int> nonFinite{0};
    std::atomic<int> blocks{0};

  private:
    std::thread thread;
};

TEST(DormantThreads, EqualiserDesignsWhileTheOwnerProcessesAndPrepares)
{
    FirEqualizer eq;
    std::mutex owner; // the owner's serialisation of process, prepare and the parameter operations
    {
        const std::lock_guard<std::mutex> lock(owner);
        eq.setParameter(76, 1.0f, false); // analyser on
        ASSERT_TRUE(eq.prepare(ChannelConfiguration(2, 16000.0), ChannelConfiguration(2, 16000.0)));
    }
    AudioThread audio(
        [&](int k)
        {
            const int n = (k / 16) % 2 == 0 ? 256 : 160;
            const Signal<float> in = makeNoise(2, n, 0.3f, k);
            const std::lock_guard<std::mutex> lock(owner);
            return eq.process(in);
        });

    std::mt19937 random(3);
    std::uniform_int_distribution<int> band(0, FirEqualizer::numBands - 1);
    std::uniform_real_distribution<float> gain(-12.0f, 12.0f);
    const int passesBefore = eq.getDesignThread().getCompletedPasses();
    for (int step = 0; step < 120; ++step)
    {
        {
            const std::lock_guard<std::mutex> lock(owner);
            eq.setParameter(24 + band(random), gain(random), false);
            if (step % 10 == 0)
                eq.setParameter(73, static_cast<float>((step / 10) % 3), false); // phase mode
            if (step % 40 == 39)
            {
                const double rate = step % 80 == 39 ? 8000.0 : 16000.0;
                EXPECT_TRUE(eq.prepare(ChannelConfiguration(2, rate), ChannelConfiguration(2, rate)));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Let the last requests be designed and taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    audio.finish();
    EXPECT_GT(audio.blocks.load(), 100);
    EXPECT_GT(eq.getDesignThread().getCompletedPasses(), passesBefore);
    EXPECT_EQ(audio.nonFinite.load(), 0);
}

TEST(DormantThreads, DereverberationSmoothingSetWhileFramesAreSmoothed)
{
    Dereverberation dereverberation;
    ASSERT_TRUE(dereverberation.prepare(ChannelConfiguration(2, 16000.0), ChannelConfiguration(2, 16000.0)));
    dereverberation.reset();
    AudioThread audio([&](int k) { return dereverberation.process(makeNoise(2, 256, 0.3f, k)); });
    std::mt19937 random(5);
    std::uniform_real_distribution<float> width(0.0f, 100.0f);
    for (int step = 0; step < 400; ++step)
    {
        dereverberation.setParameter(Dereverberation::Smoothing, width(random), false);
        EXPECT_GE(dereverberation.getSmoothingKernel().numSamples, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    audio.finish();
    EXPECT_GT(audio.blocks.load(), 20);
    EXPECT_EQ(audio.nonFinite.load(), 0);
}

} // namespace
} // namespace kelm::audio

// The engine in real time: rebuilds run on a worker and reach the audio path at a block boundary through a
// crossfade. A steady sine through changes of the early-reflection parameters stays free of clicks; once the
// fade is over the output is the one a synchronous rebuild gives; the audio thread allocates nothing while
// every parameter is automated.
#include "reverberation_test_support.h"
#include "dsp/signal/rebuild_worker.h"
#include "support/click_meter.h"
#include "support/heap_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kelm::audio::test
{
namespace
{

constexpr double rate = 48000.0;
constexpr int blockLength = 256;

// The engine as a real-time host runs it: rebuilds on a worker that every parameter change wakes.
struct RealtimeEngine
{
    Reverberation reverb;
    // Between taking the marks of the changes it builds and staging the set, an update leaves nothing dirty
    // and nothing switching: whether it runs is told by the job.
    std::atomic<bool> updating{false};
    RebuildWorker worker{[this]
                         {
                             updating.store(true);
                             reverb.update();
                             updating.store(false);
                         }};

    explicit RealtimeEngine(int channels)
    {
        reverb.blockSize = blockLength;
        reverb.setRealtime(true);
        reverb.prepare(ChannelConfiguration(channels, rate), ChannelConfiguration(channels, rate));
        worker.start();
    }
    ~RealtimeEngine()
    {
        reverb.stopUpdating();
        worker.stop();
    }
    void set(int index, float value)
    {
        reverb.setParameter(index, value, false);
        worker.wake();
    }
    bool busy()
    {
        return updating.load() || reverb.isSwitchingResponses() || reverb.isEarlyDirty() ||
               reverb.isPostEqDirty();
    }
    // One block; while a rebuild is under way the "audio thread" keeps about real time's pace (a test host
    // runs far faster), so the worker can bring its convolver up to the stream.
    Signal<float> process(const Signal<float>& block)
    {
        Signal<float> out = reverb.process(block).clone();
        if (busy())
            std::this_thread::sleep_for(std::chrono::microseconds(1500));
        return out;
    }
};

// A sine of `frequency` Hz on every channel, block by block.
struct Sine
{
    double phase = 0.0;
    Signal<float> next(int channels, int n, double frequency)
    {
        Signal<float> s(channels, n);
        for (int i = 0; i < n; ++i)
        {
            const float v = 0.25f * static_cast<float>(std::sin(phase));
            for (int ch = 0; ch < channels; ++ch)
                s[ch][i] = v;
            phase += 2.0 * M_PI * frequency / rate;
        }
        return s;
    }
};

struct EarlyChange
{
    const char* name;
    int index;
    float from;
    float to;
};

// Through each change of a parameter that rebuilds the early reflections (the late tail bypassed, wet
// signal only), the output above 3 kHz stays 60 dB or more below the wet signal's level.
TEST(RealtimeRebuild, EarlyReflectionChangesCrossfadeWithoutClicks)
{
    const EarlyChange changes[] = {
        {"ERLevel", Reverberation::ERLevel, 0.0f, -12.0f},
        {"ERType", Reverberation::ERType, 2.0f, 7.0f},
        {"RoomSize", Reverberation::RoomSize, 20.0f, 70.0f},
        {"ReverbTime", Reverberation::ReverbTime, 1.0f, 6.0f},
        {"PostLSGain", Reverberation::PostLSGain, 0.0f, 9.0f},
    };
    for (const EarlyChange& change : changes)
    {
        SCOPED_TRACE(change.name);
        RealtimeEngine engine(2);
        engine.set(Reverberation::BypassLateReverb, 1.0f);
        engine.set(Reverberation::BypassDrySignal, 1.0f);
        engine.set(change.index, change.from);
        Sine sine;
        testsupport::HighPass highPass(3000.0, rate);
        // Longer than the longest response, so the sine's reflections are steady before the change.
        const int warmUp = static_cast<int>(1.6 * rate) / blockLength;
        const int measured = static_cast<int>(0.8 * rate) / blockLength;
        double wetEnergy = 0.0;
        long wetSamples = 0;
        double worstHigh = 0.0;
        for (int b = 0; b < warmUp + measured; ++b)
        {
            if (b == warmUp + 4)
                engine.set(change.index, change.to);
            const Signal<float> out = engine.process(sine.next(2, blockLength, 250.0));
            double highEnergy = 0.0;
            for (int i = 0; i < blockLength; ++i)
            {
                const double h = highPass.run(out[0][i]);
                if (b >= warmUp)
                {
                    highEnergy += h * h;
                    wetEnergy += static_cast<double>(out[0][i]) * out[0][i];
                    ++wetSamples;
                }
            }
            if (b >= warmUp)
                worstHigh = std::max(worstHigh, highEnergy / blockLength);
        }
        const double wetDb = 10.0 * std::log10(wetEnergy / static_cast<double>(wetSamples));
        const double highDb = 10.0 * std::log10(worstHigh + 1e-30);
        EXPECT_LT(highDb - wetDb, -60.0)
            << "wet " << wetDb << " dB, worst block above 3 kHz " << highDb << " dB";
    }
}

// After the fade, real-time and synchronous rebuilds of the same values give the same output (up to float
// rounding: the staged convolver's frames start at another phase of the stream). The blocks run until every
// change is in force and faded in, however long a loaded machine keeps the worker waiting, then on for longer
// than the longest response before the outputs are compared.
TEST(RealtimeRebuild, SettledOutputEqualsSynchronousRebuild)
{
    RealtimeEngine engine(2);
    Reverberation direct;
    direct.blockSize = blockLength;
    ASSERT_TRUE(direct.prepare(ChannelConfiguration(2, rate), ChannelConfiguration(2, rate)));
    Signal<float> noise(2, blockLength);
    int seed = 3;
    const auto both = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            vp_random_gauss_f32(noise[ch], blockLength, 0.0f, 0.1f, &seed);
        return std::pair{engine.process(noise), direct.process(noise).clone()};
    };
    for (int b = 0; b < 8; ++b)
        both();
    for (const auto& [index, value] : {std::pair{Reverberation::ERType, 9.0f},
                                       {Reverberation::ERLevel, -4.0f},
                                       {Reverberation::PostHSGain, -6.0f}})
    {
        engine.set(index, value);
        direct.setParameter(index, value, true);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do
        both();
    while ((engine.busy() || engine.reverb.getResponseHandOvers() == 0) &&
           std::chrono::steady_clock::now() < deadline);
    ASSERT_FALSE(engine.busy()) << "the changes were not in force within a minute";
    // More than the longest response after the fade, then a second compared.
    for (int b = 0; b < static_cast<int>(1.5 * rate) / blockLength; ++b)
        both();
    double errorEnergy = 0.0;
    double energy = 0.0;
    for (int b = 0; b < static_cast<int>(rate) / blockLength; ++b)
    {
        const auto [a, d] = both();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockLength; ++i)
            {
                const double e = static_cast<double>(a[ch][i]) - d[ch][i];
                errorEnergy += e * e;
                energy += static_cast<double>(d[ch][i]) * d[ch][i];
            }
    }
    ASSERT_GT(energy, 0.0);
    EXPECT_LT(10.0 * std::log10(errorEnergy / energy + 1e-30), -100.0);
}

// Settings made before a stream's first block while the worker is held inside their build (a worker the
// machine gives no time): neither the first block nor a later one waits for it, and once the worker goes on
// the changes arrive as any other change does. A block that waited would take the hold's length (seconds); a
// steady block takes well under a millisecond, so the bound only tells waiting from not waiting.
TEST(RealtimeRebuild, NoBlockWaitsForAWorkerHeldInsideABuild)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto waited = std::chrono::milliseconds(100);
    const int newRoomLength = []
    {
        Reverberation direct;
        direct.setParameter(Reverberation::RoomSize, 100.0f, false);
        direct.prepare(ChannelConfiguration(2, rate), ChannelConfiguration(2, rate));
        return direct.getLineLength(0, 0);
    }();
    Reverberation reverb;
    std::mutex holdLock;
    std::condition_variable holdChanged;
    bool held = false;
    bool released = false;
    reverb.setBuildHook(
        [&]
        {
            std::unique_lock<std::mutex> guard(holdLock);
            held = true;
            holdChanged.notify_all();
            holdChanged.wait(guard, [&] { return released; });
        });
    const auto release = [&]
    {
        const std::lock_guard<std::mutex> guard(holdLock);
        released = true;
        holdChanged.notify_all();
    };
    // Between taking the marks of the changes it builds and staging the set, an update leaves nothing dirty:
    // whether it runs is told by the job.
    std::atomic<bool> updating{false};
    RebuildWorker worker{[&]
                         {
                             updating.store(true);
                             reverb.update();
                             updating.store(false);
                         }};
    reverb.blockSize = blockLength;
    reverb.setRealtime(true);
    ASSERT_TRUE(reverb.prepare(ChannelConfiguration(2, rate), ChannelConfiguration(2, rate)));
    worker.start();
    for (const auto& [index, value] : {std::pair{Reverberation::ERType, 9.0f},
                                       {Reverberation::RoomSize, 100.0f},
                                       {Reverberation::ReverbTime, 8.0f},
                                       {Reverberation::PostLSGain, 9.0f}})
        reverb.setParameter(index, value, false);
    worker.wake();
    {
        std::unique_lock<std::mutex> guard(holdLock);
        ASSERT_TRUE(holdChanged.wait_for(guard, std::chrono::seconds(10), [&] { return held; }));
    }

    Signal<float> noise(2, blockLength);
    int seed = 9;
    const auto timedBlock = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            vp_random_gauss_f32(noise[ch], blockLength, 0.0f, 0.1f, &seed);
        const auto start = Clock::now();
        const Signal<float> out = reverb.process(noise);
        return Clock::now() - start;
    };
    EXPECT_LT(timedBlock(), waited) << "the first block";
    Clock::duration worst{};
    for (int b = 0; b < 40; ++b)
        worst = std::max(worst, timedBlock());
    EXPECT_LT(worst, waited) << "a block while the worker is held";
    // Nothing was built on the audio thread meanwhile: the old room and responses still play.
    EXPECT_NE(reverb.getLineLength(0, 0), newRoomLength);
    EXPECT_EQ(reverb.getResponseHandOvers(), 0);

    // The worker goes on and hands its sets over while blocks run at about real time's pace.
    release();
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    worst = {};
    while ((updating.load() || reverb.isEarlyDirty() || reverb.isSwitchingResponses() ||
            reverb.getResponseHandOvers() == 0) &&
           Clock::now() < deadline)
    {
        worst = std::max(worst, timedBlock());
        std::this_thread::sleep_for(std::chrono::microseconds(1500));
    }
    EXPECT_LT(worst, waited) << "a block while the worker builds";
    EXPECT_FALSE(reverb.isEarlyDirty());
    EXPECT_GT(reverb.getResponseHandOvers(), 0);
    EXPECT_EQ(reverb.getLineLength(0, 0), newRoomLength) << "the new room";
    reverb.stopUpdating();
    worker.stop();
}

// A stop (a suspend) abandons what a build has not handed over and leaves those parts marked: an update while
// stopped builds and stages nothing, and the next build puts the changes in force.
TEST(RealtimeRebuild, AStoppedUpdateLeavesItsPartsToTheNextBuild)
{
    Reverberation reverb;
    reverb.blockSize = blockLength;
    reverb.setRealtime(true);
    ASSERT_TRUE(reverb.prepare(ChannelConfiguration(2, rate), ChannelConfiguration(2, rate)));
    Signal<float> noise(2, blockLength);
    int seed = 4;
    for (int ch = 0; ch < 2; ++ch)
        vp_random_gauss_f32(noise[ch], blockLength, 0.0f, 0.1f, &seed);
    reverb.process(noise);
    reverb.setParameter(Reverberation::ERType, 7.0f, false);
    reverb.setParameter(Reverberation::RoomSize, 80.0f, false);

    reverb.stopUpdating();
    reverb.update();
    EXPECT_TRUE(reverb.isEarlyDirty());
    EXPECT_FALSE(reverb.isSwitchingResponses());

    // Offline the next block builds what is pending, whatever the worker left.
    reverb.setRealtime(false);
    reverb.process(noise);
    EXPECT_FALSE(reverb.isEarlyDirty());
    Reverberation direct;
    direct.setParameter(Reverberation::RoomSize, 80.0f, false);
    ASSERT_TRUE(direct.prepare(ChannelConfiguration(2, rate), ChannelConfiguration(2, rate)));
    EXPECT_EQ(reverb.getLineLength(0, 0), direct.getLineLength(0, 0));
}

// The audio thread sets every parameter before every block (a host automating all of them), the worker
// rebuilds meanwhile: no heap call on the audio thread.
TEST(RealtimeRebuild, AutomatingEveryParameterMakesNoHeapCallOnTheAudioThread)
{
    if (!testsupport::heapCountingAvailable())
        GTEST_SKIP() << "the sanitizers' heap is not counted";
    for (int channels : {2, 8})
    {
        SCOPED_TRACE(channels);
        RealtimeEngine engine(channels);
        Signal<float> noise(channels, blockLength);
        // The automation starts on a running stream.
        engine.reverb.process(noise);
        int seed = 5;
        uint32_t random = 7;
        long worst = 0;
        int worstIndex = -1;
        for (int b = 0; b < 120; ++b)
        {
            for (int ch = 0; ch < channels; ++ch)
                vp_random_gauss_f32(noise[ch], blockLength, 0.0f, 0.1f, &seed);
            for (int index = 0; index < Reverberation::NumParameters; ++index)
            {
                const ParameterRow& row = Reverberation::rows[static_cast<std::size_t>(index)];
                random = random * 1664525u + 1013904223u;
                const float u = static_cast<float>(random >> 8) / 16777216.0f;
                const testsupport::HeapCallCounter counter;
                engine.set(index, row.minimum + (row.maximum - row.minimum) * u);
                if (counter.calls().total() > worst)
                {
                    worst = counter.calls().total();
                    worstIndex = index;
                }
            }
            const testsupport::HeapCallCounter counter;
            {
                const Signal<float> out = engine.reverb.process(noise);
            }
            EXPECT_EQ(counter.calls().total(), 0) << "block " << b;
            if (b % 4 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(worst, 0) << "setParameter of index " << worstIndex;
        // The blocks take rebuilt sets over (the path under test), not only the old ones. A loaded machine
        // may give the worker no turn while the blocks above run, so blocks go on at about real time's pace
        // until the last rebuild is taken over, still without a heap call.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (engine.reverb.getResponseHandOvers() == 0 && std::chrono::steady_clock::now() < deadline)
        {
            for (int ch = 0; ch < channels; ++ch)
                vp_random_gauss_f32(noise[ch], blockLength, 0.0f, 0.1f, &seed);
            const testsupport::HeapCallCounter counter;
            {
                const Signal<float> out = engine.reverb.process(noise);
            }
            EXPECT_EQ(counter.calls().total(), 0) << "after the automation";
            std::this_thread::sleep_for(std::chrono::microseconds(1500));
        }
        EXPECT_GT(engine.reverb.getResponseHandOvers(), 0);
    }
}

} // namespace
} // namespace kelm::audio::test

// The late tail's switching network held to a model sample by sample: a plain DelayNetwork for every room,
// the first one running the whole stream and every later one built where the switch takes it, primed from
// the send of the primeLength samples before that position (rising over its first fadeLength samples where
// it cuts the stream) and run on from there. The switching output is the model's equal-power fade from the
// running room to the new one, in = sin(a), out = cos(a) with a = pi/4 (1 - cos(pi (k + 1) / fade)) at sample
// k of the fade, then the new room alone. Rooms are queued (offline: primed where process takes them) or
// staged on another thread (real time: primed there, brought up to the stream, and fed at the take what the
// stream brought since); a reset runs the newest room from silence. Handed-over line filters take over at the
// next block unless the running room is newer.
#include "dsp/reverb/switching_network.h"
#include "support/background.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace kelm::audio::test
{
namespace
{

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kRate = 48000.0;
constexpr int kChannels = 2;

DelayNetwork::Settings room(float roomFactor, float reverbTime)
{
    DelayNetwork::Settings s;
    s.numChannels = kChannels;
    s.sampleRate = kRate;
    s.roomFactor = roomFactor;
    s.reverbTime = reverbTime;
    s.lowBoost = 100.0f;
    s.crossOverFreq = 250.0f;
    s.cutOffFreq = 12000.0f;
    return s;
}

struct RunSetup
{
    int maxBlock = 256;
    int fade = 960;
    int prime = 12000;
    // A long decay makes the model's priming exact only where the switch primes at the take (queued); a
    // short one lets a stage prime anywhere before it (the send before the prime has died away).
    float reverbTime = 2.0f;
    std::vector<float> roomFactors{2.2f, 3.5f, 1.4f, 4.1f, 1.8f};
};

// The angle of the fade and of the priming's rise at sample k of `fade`: in = sin, out = cos.
double riseAngle(int64_t k, int fade)
{
    return 0.25 * M_PI * (1.0 - std::cos(M_PI * static_cast<double>(k + 1) / fade));
}

std::unique_ptr<DelayNetwork> freshNetwork(const DelayNetwork::Settings& settings, int maxBlock)
{
    auto network = std::make_unique<DelayNetwork>();
    network->updateDelayLines(settings);
    network->reserve(maxBlock);
    network->reset();
    return network;
}

// A switching network that starts with room 0, and the model it is held to (see the top).
class NetworkRun
{
  public:
    explicit NetworkRun(const RunSetup& setup_) : setup(setup_)
    {
        switching.prepare(settings(0), setup.maxBlock, setup.fade, setup.prime, 1);
        live = freshNetwork(settings(0), setup.maxBlock);
        history.resize(kChannels);
    }

    DelayNetwork::Settings settings(int roomIndex) const
    {
        return room(setup.roomFactors[static_cast<std::size_t>(roomIndex)], setup.reverbTime);
    }

    // One block of noise through the switching network and the model. A hand-over in this block takes
    // room `next`.
    void step(int n)
    {
        Signal<float> send(kChannels, n);
        std::normal_distribution<float> gauss(0.0f, 0.1f);
        for (int ch = 0; ch < kChannels; ++ch)
            for (int i = 0; i < n; ++i)
                send[ch][i] = gauss(random);
        const int before = switching.getHandOvers();
        Signal<float> output;
        switching.process(send, output);
        const int taken = switching.getHandOvers() - before;
        ASSERT_LE(taken, 1);
        if (taken == 1)
            takeModel();
        for (int ch = 0; ch < kChannels; ++ch)
            history[static_cast<std::size_t>(ch)].insert(history[static_cast<std::size_t>(ch)].end(),
                                                         send[ch], send[ch] + n);

        Signal<float> now;
        Signal<float> old;
        live->runLateReverb(send, now);
        if (fading != nullptr)
            fading->runLateReverb(send, old);
        ASSERT_EQ(output.numChannels, kChannels);
        ASSERT_EQ(output.numSamples, n);
        for (int i = 0; i < n; ++i)
        {
            const int64_t k = position + i - takenAt;
            const bool inFade = fading != nullptr && k < setup.fade;
            const double angle = riseAngle(k, setup.fade);
            for (int ch = 0; ch < kChannels; ++ch)
            {
                const double model = inFade ? std::sin(angle) * now[ch][i] + std::cos(angle) * old[ch][i]
                                            : static_cast<double>(now[ch][i]);
                energy += model * model;
                ++samples;
                const double error = std::abs(output[ch][i] - model);
                if (error > worstError)
                {
                    worstError = error;
                    worstAt = position + i;
                }
            }
        }
        if (fading != nullptr && position + n - takenAt >= setup.fade)
            fading.reset();
        position += n;
    }

    void runFor(int n, int64_t length)
    {
        for (const int64_t end = position + length; position < end && !::testing::Test::HasFatalFailure();)
            step(n);
    }

    // The switch's reset: room `roomIndex` (the newest) runs from silence, and the stream starts again.
    void reset(int roomIndex)
    {
        switching.reset();
        live = freshNetwork(settings(roomIndex), setup.maxBlock);
        fading.reset();
        for (auto& channel : history)
            channel.clear();
        position = 0;
    }

    void expectFollowedTheModel() const
    {
        ASSERT_GT(samples, 0);
        const double rms = std::sqrt(energy / static_cast<double>(samples));
        EXPECT_GT(rms, 0.0);
        EXPECT_LE(worstError, 1e-5 * rms) << "at " << worstAt << ", takes at " << describeTakes();
    }

    std::string describeTakes() const
    {
        std::string text;
        for (const int64_t t : takes)
            text += std::to_string(t) + " ";
        return text;
    }

    const RunSetup setup;
    SwitchingNetwork switching;
    // The room the next hand-over takes.
    int next = 1;
    std::vector<int64_t> takes;
    int64_t position = 0;

  private:
    // The model of a take at `position`: room `next`, primed from the kept send.
    void takeModel()
    {
        takes.push_back(position);
        fading = std::move(live);
        takenAt = position;
        live = freshNetwork(settings(next), setup.maxBlock);
        const int64_t cut = position - setup.prime;
        const int64_t from = std::max<int64_t>(cut, 0);
        if (position == from)
            return;
        Signal<float> kept(kChannels, static_cast<int>(position - from));
        for (int ch = 0; ch < kChannels; ++ch)
            for (int64_t t = from; t < position; ++t)
            {
                float x = history[static_cast<std::size_t>(ch)][static_cast<std::size_t>(t)];
                if (cut > 0 && t - cut < setup.fade)
                    x *= static_cast<float>(std::sin(riseAngle(t - cut, setup.fade)));
                kept[ch][static_cast<int>(t - from)] = x;
            }
        Signal<float> ignored;
        live->runLateReverb(kept, ignored);
    }

    std::unique_ptr<DelayNetwork> live;
    std::unique_ptr<DelayNetwork> fading;
    int64_t takenAt = 0;
    std::vector<std::vector<float>> history;
    std::mt19937 random{7};
    double energy = 0.0;
    int64_t samples = 0;
    double worstError = 0.0;
    int64_t worstAt = -1;
};

using testsupport::Background;

// ---- queued
// -------------------------------------------------------------------------------------------------

struct QueueCase
{
    const char* name;
    int block;
    int maxBlock;
    int fade;
    int prime;
    bool everyBlock; // a room queued at every block, also during a fade (the newest waits)
};

class SwitchingNetworkQueue : public ::testing::TestWithParam<QueueCase>
{
};

// Rooms queued one after another as an offline render queues them under automation: each is taken at the
// block it was queued in, or where the running fade ends, and the output is the model's, across fades within
// a block and across many, before the stream is primeLength long and after.
TEST_P(SwitchingNetworkQueue, FollowsTheModel)
{
    const QueueCase c = GetParam();
    RunSetup setup;
    setup.maxBlock = c.maxBlock;
    setup.fade = c.fade;
    setup.prime = c.prime;
    NetworkRun run(setup);
    const int numRooms = static_cast<int>(setup.roomFactors.size());
    int queued = 0;
    uint32_t tag = 2;
    const int64_t length = 3 * c.prime + 8 * c.fade;
    for (int b = 0; run.position < length && !HasFatalFailure(); ++b)
    {
        // As the engine queues: a room when no fade runs; or one at every block, the newest waiting.
        if (c.everyBlock || (b % 9 == 3 && !run.switching.isFading()))
        {
            queued = queued % (numRooms - 1) + 1;
            run.switching.queue(run.settings(queued), tag);
            EXPECT_EQ(run.switching.roomTag(), tag);
            ++tag;
        }
        run.next = queued;
        run.step(c.block);
    }
    EXPECT_GE(run.takes.size(), 4u);
    run.expectFollowedTheModel();
}

INSTANTIATE_TEST_SUITE_P(Paths, SwitchingNetworkQueue,
                         ::testing::Values(QueueCase{"blocks_of_64", 64, 64, 960, 12000, false},
                                           QueueCase{"fade_within_a_block", 1024, 1024, 700, 12000, false},
                                           QueueCase{"newest_waits_at_every_block", 64, 256, 960, 20000,
                                                     true}),
                         [](const ::testing::TestParamInfo<QueueCase>& info)
                         { return std::string(info.param.name); });

// ---- staged
// -------------------------------------------------------------------------------------------------

// A short decay and a long prime: a stage primes where it runs, before the take, and what it saw before the
// model's prime has died away to far below float rounding.
RunSetup stagedSetup()
{
    RunSetup setup;
    setup.reverbTime = 0.3f;
    setup.prime = 48000;
    setup.maxBlock = 256;
    setup.fade = 2000;
    return setup;
}

// Rooms staged one after another on another thread (each once the one before was taken) while the stream
// runs in blocks of 64 at about real time's pace: each is taken at a block boundary, after the fade before
// it, and the output is the model's.
TEST(SwitchingNetwork, StagedRoomsArePrimedBroughtUpToTheStreamAndFollowTheModel)
{
    NetworkRun run(stagedSetup());
    run.runFor(64, 2 * run.setup.prime);
    constexpr int stages = 3;
    std::atomic<bool> abandon{false};
    bool finished = false;
    {
        Background staging(
            [&]
            {
                for (int k = 1; k <= stages && !abandon.load(); ++k)
                {
                    run.switching.stage(run.settings(k), static_cast<uint32_t>(k + 1));
                    while (run.switching.getHandOvers() < k && !abandon.load())
                        std::this_thread::sleep_for(1ms);
                }
            });
        const auto deadline = Clock::now() + 30s;
        while (Clock::now() < deadline && !HasFatalFailure())
        {
            if (staging.finished() && static_cast<int>(run.takes.size()) == stages &&
                run.position >= run.takes.back() + 2 * run.setup.fade)
            {
                finished = true;
                break;
            }
            run.next = static_cast<int>(run.takes.size()) + 1;
            run.step(64);
            if (!staging.finished())
                std::this_thread::sleep_for(1ms);
        }
        if (!finished)
        {
            abandon.store(true);
            run.switching.stopStaging();
        }
    }
    ASSERT_TRUE(finished) << "takes at " << run.describeTakes();
    EXPECT_EQ(run.switching.roomTag(), static_cast<uint32_t>(stages + 1));
    EXPECT_FALSE(run.switching.isSwitching());
    run.expectFollowedTheModel();
}

// Stages room `k` while the stream stands still and stops it once its network waits (a stop before that
// leaves nothing queued: it is staged again, given longer).
void stageWhileTheStreamStandsStill(NetworkRun& run, int k)
{
    for (auto wait = 20ms;; wait *= 2)
    {
        bool queued = false;
        {
            Background staging(
                [&] { queued = run.switching.stage(run.settings(k), static_cast<uint32_t>(k + 1)); });
            std::this_thread::sleep_for(wait);
            run.switching.stopStaging();
        }
        run.switching.resumeStaging();
        if (queued || wait > 10s)
            return;
    }
}

// A stage that is ready during the last two blocks of a fade, while the stream stands still, waits at the
// stream's position; the stream then runs those two blocks before the network can be taken, and the take
// feeds it them. A newer stage meanwhile replaces it. A reset afterwards runs the newest room from silence.
TEST(SwitchingNetwork, ATakeFeedsTheStreamTheStageHasNotSeenAndAResetRunsTheNewestRoom)
{
    RunSetup setup = stagedSetup();
    setup.fade = 1024;
    NetworkRun run(setup);
    run.runFor(64, 2 * setup.prime);
    run.switching.queue(run.settings(1), 2);
    run.next = 1;
    run.runFor(64, setup.fade - 128);
    ASSERT_EQ(run.takes.size(), 1u);
    ASSERT_TRUE(run.switching.isFading());

    for (const int k : {2, 3})
        stageWhileTheStreamStandsStill(run, k);
    run.next = 3;
    run.runFor(64, 128);
    EXPECT_EQ(run.takes.size(), 1u);
    run.step(64);
    ASSERT_EQ(run.takes.size(), 2u);
    EXPECT_EQ(run.takes.back(), run.position - 64);
    run.runFor(64, 2 * setup.fade);
    EXPECT_EQ(run.switching.roomTag(), 4u);
    run.expectFollowedTheModel();

    // The newest room left waiting runs from silence after a reset, and the first fade thereafter primes from
    // the stream since the reset only.
    stageWhileTheStreamStandsStill(run, 4);
    run.reset(4);
    EXPECT_EQ(run.switching.roomTag(), 5u);
    EXPECT_FALSE(run.switching.isSwitching());
    run.runFor(64, setup.prime / 2);
    run.switching.queue(run.settings(1), 6);
    run.next = 1;
    run.runFor(64, 2 * setup.fade);
    EXPECT_EQ(run.takes.size(), 3u);
    run.expectFollowedTheModel();
}

// A host that stops processing during a fade and goes on later: a stage ready meanwhile keeps waiting, for
// the stream that ends the fade leaves its network more than a block behind, and only the stage can bring
// it up to the stream again. It is taken after the fade.
TEST(SwitchingNetwork, AStageReadyWhileTheStreamStandsStillInAFadeIsTakenWhenTheStreamGoesOn)
{
    RunSetup setup = stagedSetup();
    setup.maxBlock = 128;
    setup.fade = 1024;
    NetworkRun run(setup);
    run.runFor(64, setup.prime);
    run.switching.queue(run.settings(1), 2);
    run.next = 1;
    run.runFor(64, setup.fade - 192);
    ASSERT_TRUE(run.switching.isFading());
    {
        Background staging([&] { run.switching.stage(run.settings(2), 3); });
        // Longer than a stream standing still without a fade takes to let a stage go.
        std::this_thread::sleep_for(200ms);
        run.next = 2;
        const auto deadline = Clock::now() + 10s;
        while (run.takes.size() < 2 && Clock::now() < deadline && !HasFatalFailure())
        {
            run.step(64);
            std::this_thread::sleep_for(1ms);
        }
        if (!staging.waitUntilFinished())
            run.switching.stopStaging();
    }
    ASSERT_EQ(run.takes.size(), 2u);
    run.runFor(64, 2 * setup.fade);
    EXPECT_EQ(run.switching.roomTag(), 3u);
    EXPECT_FALSE(run.switching.isSwitching());
    run.expectFollowedTheModel();
}

// ---- filters
// ------------------------------------------------------------------------------------------------

TEST(SwitchingNetwork, HandedOverFiltersTakeOverUnlessTheRoomIsNewer)
{
    RunSetup setup;
    NetworkRun run(setup);
    SwitchingNetwork& network = run.switching;
    const Signal<float> send(kChannels, 256, 0.01f);
    Signal<float> out;
    network.process(send, out);

    const DelayNetwork::LineFilterDesign longer = network.design(room(2.2f, 6.0f));
    network.handOverFilters(longer, 3);
    EXPECT_EQ(network.filterTag(), 3u);
    network.process(send, out);
    EXPECT_EQ(network.running().getLineGain(0), longer.gains[0]);

    // A room built after the design (tag 4) has filters as new: a late design of tag 2 changes nothing.
    network.queue(room(3.0f, 2.0f), 4);
    network.process(send, out);
    const float roomGain = network.running().getLineGain(0);
    network.handOverFilters(network.design(room(3.0f, 9.0f)), 2);
    network.process(send, out);
    EXPECT_EQ(network.running().getLineGain(0), roomGain);
}

} // namespace
} // namespace kelm::audio::test

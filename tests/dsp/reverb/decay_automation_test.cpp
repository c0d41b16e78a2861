// Automation of the decay parameters can never make the tail grow. ReverbTime, LowBoost, CrossOverFreq and
// CutOffFreq retune the network's line filters while the lines ring, RoomSize replaces the lines; whatever the
// sequence of changes, every sample of a retune must come from filters that decay, so the output stays finite
// and about as loud as the settled output of the settings it passes through. Seeded random sequences (one
// parameter jumps to a range end or a random value every other block) and ramps across each range from the
// corners of the others, through the engine as a host drives it.
#include "reverberation_test_support.h"
#include "dsp/signal/rebuild_worker.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <memory>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace kelm::audio::test
{
namespace
{

constexpr std::array<int, 5> kDecayParameters{Reverberation::ReverbTime, Reverberation::LowBoost,
                                              Reverberation::CrossOverFreq, Reverberation::CutOffFreq,
                                              Reverberation::RoomSize};

// The input: uniform noise of this peak.
constexpr float kInputPeak = 0.25f;
// The wet output at full level of the loudest settled corner (the longest, most boosted decay with the lowest
// cross-over) peaks at about 1.05 for that input over 6 s. Automation may pass through louder moments than
// its ends, but never by more than this bound's factor of 2; a retune through filters with a loop gain above
// 1 grows by orders of magnitude within a fade.
constexpr float kSettledPeak = 1.1f;
constexpr float kOutputBound = 2.0f * kSettledPeak;

struct Layout
{
    int inputs;
    int outputs;
};

// The wet signal alone, at full level, so that the bound speaks of the tail.
void wetOnly(Reverberation& reverb)
{
    reverb.setParameter(Reverberation::BypassDrySignal, 1.0f, false);
    reverb.setParameter(Reverberation::ReverbLevel, 0.0f, false);
}

// A change due before a block.
struct Change
{
    int block;
    int parameter;
    float value;
};

struct Outcome
{
    float peak = 0.0f;
    bool finite = true;
    int firstBadBlock = -1;
};

// How the engine is driven: offline (the block after a change builds it), or in real time with a worker that
// rebuilds, either waited for after each change (the stream stands still meanwhile and takes the set at its
// next block) or with blocks at real time's pace.
enum class Mode
{
    offline,
    waitedWorker,
    pacedWorker
};

// Renders `blocks` blocks of noise through a prepared engine, the changes before their blocks.
Outcome render(Layout layout, double rate, int blockLength, int blocks, const std::vector<Change>& changes,
               const std::vector<Change>& initial, Mode mode, uint32_t seed)
{
    const bool realtime = mode != Mode::offline;
    Reverberation reverb;
    std::unique_ptr<RebuildWorker> worker;
    reverb.blockSize = blockLength;
    wetOnly(reverb);
    for (const Change& c : initial)
        reverb.setParameter(c.parameter, c.value, false);
    if (realtime)
    {
        worker = std::make_unique<RebuildWorker>([&reverb] { reverb.update(); });
        worker->start();
        reverb.setRealtime(true);
    }
    if (!reverb.prepare(ChannelConfiguration(layout.inputs, rate), ChannelConfiguration(layout.outputs, rate)))
        return {0.0f, false, 0};
    std::minstd_rand noise(seed);
    std::uniform_real_distribution<float> uniform(-kInputPeak, kInputPeak);
    Signal<float> in(layout.inputs, blockLength);
    Outcome outcome;
    std::size_t next = 0;
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::nanoseconds(static_cast<long long>(1e9 * blockLength / rate));
    auto deadline = Clock::now();
    for (int b = 0; b < blocks; ++b)
    {
        bool changed = false;
        for (; next < changes.size() && changes[next].block <= b; ++next)
        {
            reverb.setParameter(changes[next].parameter, changes[next].value, false);
            changed = true;
        }
        if (changed && worker)
            worker->wake();
        else if (changed)
            reverb.update();
        if (changed && mode == Mode::waitedWorker)
            worker->waitUntilIdle();
        if (mode == Mode::pacedWorker)
        {
            deadline = std::max(deadline + period, Clock::now() - period);
            std::this_thread::sleep_until(deadline);
        }
        for (int ch = 0; ch < in.numChannels; ++ch)
            for (int i = 0; i < blockLength; ++i)
                in[ch][i] = uniform(noise);
        const float peak = peakOf(reverb.process(in));
        if (!(peak <= kOutputBound) && outcome.firstBadBlock < 0)
            outcome.firstBadBlock = b;
        if (std::isnan(peak))
            outcome.finite = false;
        else
            outcome.peak = std::max(outcome.peak, peak);
    }
    // As a host's suspend does: a stage that waits for a stream that no longer runs returns.
    if (worker)
    {
        reverb.stopUpdating();
        worker->stop();
    }
    return outcome;
}

float rangeEnd(int parameter, bool top)
{
    const auto& row = Reverberation::rows[static_cast<std::size_t>(parameter)];
    return top ? row.maximum : row.minimum;
}

// Every other block one of the five parameters jumps to a range end or to a random value.
std::vector<Change> randomSequence(uint32_t seed, int blocks)
{
    std::mt19937 draw(seed);
    std::vector<Change> changes;
    for (int b = 1; b < blocks; b += 2)
    {
        const int parameter = kDecayParameters[draw() % kDecayParameters.size()];
        const auto& row = Reverberation::rows[static_cast<std::size_t>(parameter)];
        const uint32_t kind = draw() % 3;
        const float value = kind < 2 ? rangeEnd(parameter, kind == 1)
                                     : row.minimum + (row.maximum - row.minimum) *
                                                         std::uniform_real_distribution<float>(0.0f, 1.0f)(draw);
        changes.push_back({b, parameter, value});
    }
    return changes;
}

std::string describe(Layout layout, double rate, int blockLength, Mode mode)
{
    return "{" + std::to_string(layout.inputs) + "," + std::to_string(layout.outputs) + "} " +
           std::to_string(static_cast<int>(rate)) + " Hz, block " + std::to_string(blockLength) +
           (mode == Mode::offline ? ", offline" : mode == Mode::waitedWorker ? ", worker" : ", paced worker");
}

// The sequences that made the tail explode when a retune blended the filters' taps: one change from a
// corner to the other end, from settled settings.
TEST(DecayAutomation, SingleChangesBetweenCornersStayBounded)
{
    const float shortest = rangeEnd(Reverberation::ReverbTime, false);
    const float longest = rangeEnd(Reverberation::ReverbTime, true);
    const float lowest = rangeEnd(Reverberation::LowBoost, false);
    const float highest = rangeEnd(Reverberation::LowBoost, true);
    struct Case
    {
        const char* name;
        std::vector<Change> initial;
        Change change;
    };
    const std::vector<Case> cases{
        {"ReverbTime shortest to longest at the lowest LowBoost",
         {{0, Reverberation::ReverbTime, shortest}, {0, Reverberation::LowBoost, lowest}},
         {0, Reverberation::ReverbTime, longest}},
        {"ReverbTime longest to shortest at the lowest LowBoost",
         {{0, Reverberation::ReverbTime, longest}, {0, Reverberation::LowBoost, lowest}},
         {0, Reverberation::ReverbTime, shortest}},
        {"LowBoost lowest to highest at the shortest time",
         {{0, Reverberation::ReverbTime, shortest}, {0, Reverberation::LowBoost, lowest}},
         {0, Reverberation::LowBoost, highest}},
        {"LowBoost highest to lowest at the shortest time",
         {{0, Reverberation::ReverbTime, shortest}, {0, Reverberation::LowBoost, highest}},
         {0, Reverberation::LowBoost, lowest}},
        {"ReverbTime to 3.3 s at LowBoost 22 %",
         {{0, Reverberation::ReverbTime, shortest}, {0, Reverberation::LowBoost, 22.0f}},
         {0, Reverberation::ReverbTime, 3.3f}},
        {"CrossOverFreq lowest to highest at the longest, most boosted decay",
         {{0, Reverberation::ReverbTime, longest},
          {0, Reverberation::LowBoost, highest},
          {0, Reverberation::CrossOverFreq, rangeEnd(Reverberation::CrossOverFreq, false)}},
         {0, Reverberation::CrossOverFreq, rangeEnd(Reverberation::CrossOverFreq, true)}},
    };
    constexpr double rate = 48000.0;
    constexpr int blockLength = 512;
    const int blocks = static_cast<int>(3.0 * rate) / blockLength;
    for (const Case& c : cases)
        for (const Layout layout : {Layout{1, 2}, Layout{2, 2}})
            for (const Mode mode : {Mode::offline, Mode::waitedWorker})
            {
                Change change = c.change;
                change.block = static_cast<int>(1.0 * rate) / blockLength;
                const Outcome o = render(layout, rate, blockLength, blocks, {change}, c.initial, mode, 3);
                SCOPED_TRACE(std::string(c.name) + ", " + describe(layout, rate, blockLength, mode));
                std::printf("%s, %s: peak %.3g\n", c.name, describe(layout, rate, blockLength, mode).c_str(),
                            static_cast<double>(o.peak));
                EXPECT_TRUE(o.finite);
                EXPECT_LE(o.peak, kOutputBound) << "from block " << o.firstBadBlock;
            }
}

// A ramp across a decay parameter's range (a change every block over a second), the other four at the
// corner whose bit k says whether the k-th of them (in kDecayParameters order, skipping the ramped one) is at
// its maximum.
void expectRampBounded(int parameter, bool up, unsigned corner)
{
    constexpr double rate = 48000.0;
    constexpr int blockLength = 128;
    const int rampBlocks = static_cast<int>(1.0 * rate) / blockLength;
    const int blocks = rampBlocks + static_cast<int>(0.5 * rate) / blockLength;
    std::vector<Change> initial;
    std::string name = std::string(Reverberation::rows[static_cast<std::size_t>(parameter)].name) +
                       (up ? " up from" : " down from");
    unsigned bit = 0;
    for (const int other : kDecayParameters)
        if (other != parameter)
        {
            const bool top = (corner >> bit++) & 1u;
            initial.push_back({0, other, rangeEnd(other, top)});
            name += std::string(" ") + Reverberation::rows[static_cast<std::size_t>(other)].name +
                    (top ? " max" : " min");
        }
    const float from = rangeEnd(parameter, !up);
    const float to = rangeEnd(parameter, up);
    initial.push_back({0, parameter, from});
    std::vector<Change> ramp;
    for (int b = 1; b <= rampBlocks; ++b)
        ramp.push_back({b, parameter, from + (to - from) * static_cast<float>(b) / rampBlocks});
    const Outcome o = render({2, 2}, rate, blockLength, blocks, ramp, initial, Mode::offline, 5);
    SCOPED_TRACE(name);
    EXPECT_TRUE(o.finite);
    EXPECT_LE(o.peak, kOutputBound) << "from block " << o.firstBadBlock;
}

// Ramps from four corners of the others: all at their minima, all at their maxima, and the two alternations.
TEST(DecayAutomation, RampsAcrossEachRangeStayBounded)
{
    for (const int parameter : kDecayParameters)
        for (const bool up : {true, false})
            for (const unsigned corner : {0u, 5u, 10u, 15u})
                expectRampBounded(parameter, up, corner);
}

TEST(DecayAutomationSlow, RampsAcrossEachRangeFromEveryCornerStayBounded)
{
    if (std::getenv("KQ_SLOW") == nullptr)
        GTEST_SKIP() << "minutes of renders: label slow";
    for (const int parameter : kDecayParameters)
        for (const bool up : {true, false})
            for (unsigned corner = 0; corner < 16; ++corner)
                expectRampBounded(parameter, up, corner);
}

struct RandomCase
{
    Layout layout;
    double rate;
    int blockLength;
    Mode mode;
    double seconds;
};

void expectRandomSequencesBounded(const RandomCase& c, int numSeeds)
{
    const int blocks = std::max(static_cast<int>(c.seconds * c.rate) / c.blockLength, 2);
    for (uint32_t seed = 1; seed <= static_cast<uint32_t>(numSeeds); ++seed)
    {
        const Outcome o = render(c.layout, c.rate, c.blockLength, blocks, randomSequence(seed, blocks), {},
                                 c.mode, seed);
        SCOPED_TRACE(describe(c.layout, c.rate, c.blockLength, c.mode) + ", seed " + std::to_string(seed));
        std::printf("%s, seed %u: peak %.3f\n", describe(c.layout, c.rate, c.blockLength, c.mode).c_str(),
                    seed, static_cast<double>(o.peak));
        EXPECT_TRUE(o.finite);
        EXPECT_LE(o.peak, kOutputBound) << "from block " << o.firstBadBlock;
    }
}

TEST(DecayAutomation, RandomSequencesStayBounded)
{
    for (const RandomCase& c :
         {RandomCase{{2, 2}, 48000.0, 64, Mode::offline, 2.0}, RandomCase{{1, 2}, 48000.0, 512, Mode::offline, 3.0},
          RandomCase{{2, 2}, 44100.0, 7, Mode::offline, 0.5}})
        expectRandomSequencesBounded(c, 3);
    expectRandomSequencesBounded({{2, 2}, 48000.0, 64, Mode::pacedWorker, 1.5}, 1);
}

// The whole matrix: every layout, rate and block length, offline and in real time.
TEST(DecayAutomationSlow, RandomSequencesStayBoundedEverywhere)
{
    if (std::getenv("KQ_SLOW") == nullptr)
        GTEST_SKIP() << "minutes of renders: label slow";
    for (const Layout layout : {Layout{1, 2}, Layout{2, 2}, Layout{8, 8}})
        for (const double rate : {44100.0, 48000.0, 96000.0, 192000.0})
            for (const int blockLength : {1, 7, 64, 512, 4096})
                for (const Mode mode : {Mode::offline, Mode::pacedWorker})
                    expectRandomSequencesBounded({layout, rate, blockLength, mode, blockLength == 1 ? 0.25 : 1.5},
                                                 mode == Mode::offline ? 2 : 1);
}

} // namespace
} // namespace kelm::audio::test

// Tests of SwitchingConvolver: load() is the plain convolver bit for bit; a set staged on another thread
// while the stream runs is taken at a block boundary and faded in over the fade length whatever the block
// length, after which the output is the new responses' convolution of the whole stream (the stage primed its
// convolver with the real past and caught up with the stream); a stage while the stream stands still waits
// queued and a newer one replaces it; stopStaging makes a waiting stage return, and a reset runs the set it
// left queued.
#include "convolution_reference.h"
#include "dsp/convolver/convolver.h"
#include "dsp/convolver/switching_convolver.h"
#include "support/background.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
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
using Combine = SwitchingConvolver::Combine;
using ResponseSet = std::vector<Signal<float>>;

constexpr int numInputs = 2;
constexpr int numOutputs = 2;
// Errors after a switch relative to the output's RMS: the staged convolver's frames start at another phase of
// the stream than those of a convolver that ran it all, so the two agree up to float rounding only.
constexpr double tolerance = 1e-5;

ResponseSet randomSet(int length, uint32_t seed)
{
    ResponseSet set;
    for (int o = 0; o < numOutputs; ++o)
        set.push_back(kqtest::randomSignal(numInputs, length, seed + 17u * static_cast<uint32_t>(o)));
    return set;
}

Signal<float> runPlain(Convolver& convolver, Combine combine, const Signal<float>& block)
{
    return combine == Combine::matrix ? convolver.processMatrix(block) : convolver.process(block);
}

using testsupport::Background;

struct RunSetup
{
    Combine combine = Combine::matrix;
    int blockSize = 256; // the convolvers' layout
    int maxBlock = 256;  // the longest host block
    int fade = 960;
    bool halves = false;
    int length = 3000; // of every response
    int numSets = 2;
};

// A switching convolver that starts with set 0 and, for every set a test may switch to, a plain convolver
// that runs the whole stream: the model the switching output is held to, block by block. Before the first
// hand-over the output is set 0's bit for bit; from a hand-over at position s on it is
// old + (t - s + 1) / fade x (new - old) for `fade` samples, then the new set's alone.
class SwitchingRun
{
  public:
    explicit SwitchingRun(const RunSetup& setup_) : setup(setup_), switching(setup_.combine)
    {
        for (int k = 0; k < setup.numSets; ++k)
            sets.push_back(randomSet(setup.length, 100u + 10u * static_cast<uint32_t>(k)));
        if (setup.halves)
            switching.enableHalfPartitions();
        switching.prepareStaging(numInputs, setup.length, setup.maxBlock, setup.fade);
        switching.load(sets[0], setup.blockSize);
        switching.reserve(setup.maxBlock);
        for (const ResponseSet& set : sets)
        {
            auto reference = std::make_unique<Convolver>();
            if (setup.halves)
                reference->enableHalfPartitions();
            reference->setImpulseResponses(set, setup.blockSize);
            reference->reserve(setup.maxBlock, setup.combine == Combine::matrix);
            references.push_back(std::move(reference));
        }
        for (int k = 1; k < setup.numSets; ++k)
            takes.push_back(k);
    }

    Signal<float> noise(int n)
    {
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        Signal<float> block(numInputs, n);
        for (int ch = 0; ch < numInputs; ++ch)
            for (int i = 0; i < n; ++i)
                block[ch][i] = uniform(random);
        return block;
    }

    // One block of the stream through the switching convolver and every reference.
    void step(int n)
    {
        const Signal<float> input = noise(n);
        const int before = switching.getHandOvers();
        const Signal<float> output = switching.process(input);
        const int handOvers = switching.getHandOvers();
        EXPECT_LE(handOvers - before, 1);
        if (handOvers > before)
        {
            // A newer set waits for the running fade to end.
            EXPECT_TRUE(starts.empty() || position - starts.back() >= setup.fade) << "taken at " << position;
            starts.push_back(position);
        }
        std::vector<Signal<float>> expected;
        for (auto& reference : references)
            expected.push_back(runPlain(*reference, setup.combine, input));
        ASSERT_EQ(output.numChannels, expected[0].numChannels);
        ASSERT_EQ(output.numSamples, n);

        const int switches = static_cast<int>(starts.size());
        if (switches > static_cast<int>(takes.size()))
        {
            ADD_FAILURE() << "more hand-overs than sets staged";
            takes.push_back(takes.empty() ? 0 : takes.back());
        }
        const auto setAfter = [this](int k) { return k == 0 ? 0 : takes[static_cast<std::size_t>(k - 1)]; };
        const Signal<float>& to = expected[static_cast<std::size_t>(setAfter(switches))];
        const Signal<float>& from = expected[static_cast<std::size_t>(setAfter(std::max(switches - 1, 0)))];
        for (int ch = 0; ch < output.numChannels; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const int64_t t = position + i;
                const double first = expected[0][ch][i];
                energy += first * first;
                ++samples;
                if (switches == 0)
                {
                    if (output[ch][i] != expected[0][ch][i] && inexactBeforeSwitch++ == 0)
                        firstInexact = t;
                    continue;
                }
                double model = to[ch][i];
                const int64_t intoFade = t - starts.back();
                if (intoFade < setup.fade)
                    model =
                        from[ch][i] + static_cast<double>(intoFade + 1) / setup.fade * (model - from[ch][i]);
                const double error = std::abs(output[ch][i] - model);
                if (error > worstError)
                {
                    worstError = error;
                    worstAt = t;
                }
            }
        position += n;
    }

    void runFor(int n, int64_t length)
    {
        for (const int64_t end = position + length; position < end;)
            step(n);
    }

    double rms() const { return samples > 0 ? std::sqrt(energy / static_cast<double>(samples)) : 0.0; }

    void expectFollowedTheModel() const
    {
        EXPECT_EQ(inexactBeforeSwitch, 0)
            << "samples differ from set 0's before the first hand-over, from " << firstInexact;
        EXPECT_GT(rms(), 0.0);
        EXPECT_LE(worstError, tolerance * rms())
            << "at " << worstAt << ", hand-overs at " << describeStarts();
    }

    std::string describeStarts() const
    {
        std::string text;
        for (const int64_t s : starts)
            text += std::to_string(s) + " ";
        return text;
    }

    const RunSetup setup;
    SwitchingConvolver switching;
    std::vector<ResponseSet> sets;
    std::vector<std::unique_ptr<Convolver>> references;
    // The set each hand-over is to take, in order.
    std::vector<int> takes;
    // Where each hand-over's block starts.
    std::vector<int64_t> starts;
    int64_t position = 0;

  private:
    std::mt19937 random{42};
    double energy = 0.0;
    int64_t samples = 0;
    int64_t inexactBeforeSwitch = 0;
    int64_t firstInexact = -1;
    double worstError = 0.0;
    int64_t worstAt = -1;
};

// ---- load
// --------------------------------------------------------------------------------------------------

struct LoadCase
{
    const char* name;
    Combine combine;
    int blockSize;
    int unit; // host blocks are random multiples of it
    int maxUnits;
    bool halves;
};

void PrintTo(const LoadCase& c, std::ostream* out)
{
    *out << c.name;
}

class SwitchingLoad : public ::testing::TestWithParam<LoadCase>
{
};

// Loads before and during the stream (the second keeps the kept input, as the plain convolver's reload does)
// with the ring for staging filled all along: the output is the plain convolver's, bit for bit.
TEST_P(SwitchingLoad, EqualsThePlainConvolverBitForBit)
{
    const LoadCase c = GetParam();
    const int length = 5000;
    const ResponseSet first = randomSet(length, 7);
    const ResponseSet second = randomSet(length, 8);
    const int maxBlock = c.unit * c.maxUnits;
    SwitchingConvolver switching(c.combine);
    Convolver plain;
    if (c.halves)
    {
        switching.enableHalfPartitions();
        plain.enableHalfPartitions();
    }
    switching.prepareStaging(numInputs, length, maxBlock, 480);
    switching.load(first, c.blockSize);
    switching.reserve(maxBlock);
    plain.setImpulseResponses(first, c.blockSize);
    plain.reserve(maxBlock, c.combine == Combine::matrix);
    EXPECT_EQ(switching.getBlockSize(), plain.getBlockSize());

    const int total = 4 * length;
    const Signal<float> stream = kqtest::randomSignal(numInputs, total, 9);
    int start = 0;
    bool reloaded = false;
    int64_t differing = 0;
    for (const int n : kqtest::blockSequence(total, c.unit, c.maxUnits, 10))
    {
        if (!reloaded && start >= total / 2)
        {
            switching.load(second, c.blockSize);
            plain.setImpulseResponses(second, c.blockSize);
            reloaded = true;
        }
        const Signal<float> block = stream.getSamples(start, n);
        const Signal<float> got = switching.process(block);
        const Signal<float> want = runPlain(plain, c.combine, block);
        ASSERT_EQ(got.numChannels, want.numChannels);
        ASSERT_EQ(got.numSamples, n);
        for (int ch = 0; ch < got.numChannels; ++ch)
            for (int i = 0; i < n; ++i)
                differing += got[ch][i] != want[ch][i] ? 1 : 0;
        start += n;
    }
    EXPECT_TRUE(reloaded);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(switching.getHandOvers(), 0);
    EXPECT_FALSE(switching.isSwitching());
}

INSTANTIATE_TEST_SUITE_P(Layouts, SwitchingLoad,
                         ::testing::Values(LoadCase{"matrix_blocks", Combine::matrix, 256, 256, 3, true},
                                           LoadCase{"parallel_blocks", Combine::parallel, 512, 512, 2, false},
                                           LoadCase{"matrix_direct_head", Combine::matrix, -1, 1, 700, false},
                                           LoadCase{"parallel_odd_blocks", Combine::parallel, 256, 37, 20,
                                                    true}),
                         [](const ::testing::TestParamInfo<LoadCase>& info)
                         { return std::string(info.param.name); });

// ---- stage
// -------------------------------------------------------------------------------------------------

struct StageCase
{
    const char* name;
    Combine combine;
    int blockLength;
    int blockSize;
    int fade;
    bool halves;
    int rush; // blocks run as fast as they go once the stage has started, however far ahead of it they get
    int stages;
};

void PrintTo(const StageCase& c, std::ostream* out)
{
    *out << c.name;
}

class SwitchingStage : public ::testing::TestWithParam<StageCase>
{
};

// Sets staged one after another (each once the one before was taken) while the stream runs in blocks of one
// length: each is taken at a block boundary, never during the fade of another, and faded in over exactly the
// fade length, within one block or across many; afterwards the output is the new set's convolution of the
// whole stream, also when the stream ran far ahead while the stage built and primed its convolver.
TEST_P(SwitchingStage, TakesTheSetAtABlockBoundaryAndFadesOverTheFadeLength)
{
    const StageCase c = GetParam();
    RunSetup setup;
    setup.combine = c.combine;
    setup.blockSize = c.blockSize;
    setup.maxBlock = c.blockLength;
    setup.fade = c.fade;
    setup.halves = c.halves;
    setup.numSets = c.stages + 1;
    SwitchingRun run(setup);
    // Longer than the responses, so a staged convolver needs the real past.
    run.runFor(c.blockLength, 2 * setup.length);

    std::atomic<bool> abandon{false};
    bool finished = false;
    {
        Background staging(
            [&]
            {
                for (int k = 1; k <= c.stages && !abandon.load(); ++k)
                {
                    run.switching.stage(run.sets[static_cast<std::size_t>(k)], c.blockSize);
                    // The next set only once this one is taken, so that each hand-over's set is known.
                    while (run.switching.getHandOvers() < k && !abandon.load())
                        std::this_thread::sleep_for(1ms);
                }
            });
        const int64_t settled = c.fade + setup.length + c.blockLength;
        const auto deadline = Clock::now() + 30s;
        for (int block = 0; Clock::now() < deadline; ++block)
        {
            if (staging.finished() && static_cast<int>(run.starts.size()) == c.stages &&
                run.position >= run.starts.back() + settled)
            {
                finished = true;
                break;
            }
            run.step(c.blockLength);
            // About real time's pace while a stage may wait for its turn (a test host runs far faster).
            if (block >= c.rush && !staging.finished())
                std::this_thread::sleep_for(1ms);
        }
        if (!finished)
        {
            abandon.store(true);
            run.switching.stopStaging();
        }
    }
    ASSERT_TRUE(finished) << "hand-overs at " << run.describeStarts();
    EXPECT_EQ(static_cast<int>(run.starts.size()), c.stages);
    run.expectFollowedTheModel();
    EXPECT_FALSE(run.switching.isSwitching());
}

INSTANTIATE_TEST_SUITE_P(
    Streams, SwitchingStage,
    ::testing::Values(StageCase{"blocks_of_64", Combine::matrix, 64, 256, 960, false, 0, 1},
                      StageCase{"blocks_of_1000", Combine::matrix, 1000, -1, 960, true, 0, 1},
                      StageCase{"stream_rushing_ahead", Combine::parallel, 256, 256, 960, false, 60, 1},
                      StageCase{"three_in_a_row", Combine::matrix, 200, 256, 2000, true, 0, 3}),
    [](const ::testing::TestParamInfo<StageCase>& info) { return std::string(info.param.name); });

// While the stream stands still a stage returns with its set queued; a newer one replaces it, and the
// stream's next block takes that one, with nothing left to catch up.
TEST(SwitchingConvolver, AStageWhileTheStreamStandsStillWaitsQueuedAndANewerOneReplacesIt)
{
    RunSetup setup;
    setup.numSets = 3;
    SwitchingRun run(setup);
    run.runFor(256, 2 * setup.length);
    for (const int k : {1, 2})
    {
        Background staging([&]
                           { run.switching.stage(run.sets[static_cast<std::size_t>(k)], setup.blockSize); });
        if (!staging.waitUntilFinished())
            run.switching.stopStaging();
        ASSERT_TRUE(staging.finished());
        EXPECT_TRUE(run.switching.isSwitching());
        EXPECT_EQ(run.switching.getHandOvers(), 0);
    }
    run.takes = {2};
    run.step(256);
    EXPECT_EQ(run.starts.size(), 1u);
    run.runFor(256, setup.fade + setup.length + 256);
    EXPECT_EQ(run.starts.size(), 1u);
    EXPECT_FALSE(run.switching.isSwitching());
    run.expectFollowedTheModel();
}

// A fade longer than the test keeps every later set from being taken, and host blocks of up to 32768 samples
// let the stream creep on by single samples without ever getting a block ahead of the stage: only stopStaging
// (or a stream standing still) ends such a stage's wait. Its set stays queued, a stage after the stop returns
// too (replacing it), and a reset makes the newest queued set run from silence.
TEST(SwitchingConvolver, StopStagingMakesAWaitingStageReturnAndAResetRunsTheSetLeftQueued)
{
    RunSetup setup;
    setup.maxBlock = 32768;
    setup.fade = 1 << 30;
    setup.numSets = 4;
    SwitchingRun run(setup);
    run.runFor(512, 2 * setup.length);
    {
        Background staging([&] { run.switching.stage(run.sets[1], setup.blockSize); });
        if (!staging.waitUntilFinished())
            run.switching.stopStaging();
        ASSERT_TRUE(staging.finished());
    }
    run.step(1);
    ASSERT_EQ(run.starts.size(), 1u);

    // A stop ends a stage wherever it stands: a set it had made ready stays queued, one it was still building
    // is dropped (its owner builds it again later).
    bool set2Queued = false;
    {
        Background staging([&] { set2Queued = run.switching.stage(run.sets[2], setup.blockSize); });
        const auto deadline = Clock::now() + 30s;
        for (int block = 0; !staging.finished() && Clock::now() < deadline; ++block)
        {
            run.step(1);
            if (block == 10)
                run.switching.stopStaging();
            std::this_thread::sleep_for(2ms);
        }
        // Past the deadline the stream stops too, which ends the wait in any case.
        EXPECT_TRUE(staging.finished());
    }
    // While stopped a stage builds nothing and leaves the queued set alone.
    EXPECT_FALSE(run.switching.stage(run.sets[3], setup.blockSize));
    EXPECT_EQ(run.starts.size(), 1u);
    EXPECT_TRUE(run.switching.isSwitching());
    // Up to here set 0 fades (very slowly) into set 1, untouched by the stages building meanwhile.
    run.expectFollowedTheModel();

    run.switching.resumeStaging();
    run.switching.reset();
    EXPECT_FALSE(run.switching.isSwitching());
    Convolver fresh;
    fresh.setImpulseResponses(run.sets[set2Queued ? 2 : 1], setup.blockSize);
    fresh.reserve(setup.maxBlock, true);
    double energy = 0.0;
    int64_t count = 0;
    double worst = 0.0;
    for (int b = 0; b < 2 * setup.length / 512; ++b)
    {
        const Signal<float> input = run.noise(512);
        const Signal<float> got = run.switching.process(input);
        const Signal<float> want = fresh.processMatrix(input);
        ASSERT_EQ(got.numChannels, want.numChannels);
        for (int ch = 0; ch < got.numChannels; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                energy += static_cast<double>(want[ch][i]) * want[ch][i];
                ++count;
                worst = std::max(worst, static_cast<double>(std::abs(got[ch][i] - want[ch][i])));
            }
    }
    ASSERT_GT(count, 0);
    EXPECT_LE(worst, tolerance * std::sqrt(energy / static_cast<double>(count)));
    EXPECT_EQ(run.switching.getHandOvers(), 1);
}

} // namespace
} // namespace kelm::audio::test

#include "dsp/dormant/linear_prediction.h"
#include "dsp/signal/windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace kelm::audio
{
namespace
{

Signal<float> sine(int numChannels, int numSamples, double cyclesPerSample, double phase = 0.3)
{
    Signal<float> s(numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            s[ch][i] =
                static_cast<float>(0.8 * std::sin(2.0 * std::numbers::pi * cyclesPerSample * i + phase + ch));
    return s;
}

TEST(LinearPrediction, SilentChannelAnalysesToThePredictorOfZeros)
{
    std::vector<float> zeros(64, 0.0f);
    std::vector<double> a(6, 99.0);
    EXPECT_TRUE(levinsonDurbin(zeros.data(), 64, a.data(), 5));
    EXPECT_EQ(a, (std::vector<double>{1, 0, 0, 0, 0, 0}));

    // An order above the signal length: lags of n or more count as 0.
    std::vector<float> two{1.0f, -1.0f};
    EXPECT_TRUE(levinsonDurbin(two.data(), 2, a.data(), 1));
    EXPECT_DOUBLE_EQ(a[1], 0.5); // -r1 / r0 = 1 / 2
    EXPECT_TRUE(levinsonDurbin(two.data(), 2, a.data(), 2));
    EXPECT_DOUBLE_EQ(a[1], 2.0 / 3.0); // order 2: a1 (1 + k), k = 1/3
    EXPECT_DOUBLE_EQ(a[2], 1.0 / 3.0);
}

TEST(LinearPrediction, GapCutFromASineIsResynthesised)
{
    // Analysed the way the repair processors do it: on the Hamming-windowed intact frame.
    const Signal<float> intact = sine(1, 2048, 0.013);
    for (auto [m, tolerance] : {std::pair{3, 2e-2}, {8, 2e-3}, {16, 2e-3}})
    {
        SCOPED_TRACE(m);
        const Signal<float> a = computePredictionCoefficients(intact * makeHammingWindow(2048), m);
        ASSERT_EQ(a.numSamples, m);
        EXPECT_EQ(a[0][0], 1.0f);
        Signal<float> damaged = intact.clone();
        for (int i = 1000; i < 1010; ++i)
            damaged[0][i] = 5.0f;
        const Signal<float> repaired = repairRuns(damaged, a, std::vector<GapRun>{{0, 1000, 1010}});
        for (int i = 0; i < 2048; ++i)
            EXPECT_NEAR(repaired[0][i], intact[0][i], tolerance) << i;
        EXPECT_EQ(damaged[0][1005], 5.0f); // the source is not touched
    }
}

TEST(LinearPrediction, FallbackModelPredictsSilence)
{
    const Signal<float> frame = sine(1, 256, 0.05);
    Signal<float> zeroPredictor(1, 4, 0.0f);
    zeroPredictor[0][0] = 1.0f;
    const Signal<float> repaired = repairRuns(frame, zeroPredictor, std::vector<GapRun>{{0, 100, 120}});
    for (int i = 100; i < 120; ++i)
        EXPECT_EQ(repaired[0][i], 0.0f);
    EXPECT_EQ(repaired[0][99], frame[0][99]);
    EXPECT_EQ(repaired[0][120], frame[0][120]);
}

TEST(LinearPrediction, SingleSampleGapTakesTheForwardEstimateAlone)
{
    // With a[1] = -1 the forward estimate is the previous sample, the backward one the next sample.
    Signal<float> frame(1, 32);
    for (int i = 0; i < 32; ++i)
        frame[0][i] = static_cast<float>(i);
    Signal<float> a(1, 2);
    a[0][0] = 1.0f;
    a[0][1] = -1.0f;
    const Signal<float> repaired = repairRuns(frame, a, std::vector<GapRun>{{0, 10, 11}});
    EXPECT_EQ(repaired[0][10], 9.0f);

    // Longer gap: weight 0 at the first sample, close to 1 at the last.
    const Signal<float> longer = repairRuns(frame, a, std::vector<GapRun>{{0, 10, 14}});
    EXPECT_EQ(longer[0][10], 9.0f);
    EXPECT_GT(longer[0][13], 12.0f);
    EXPECT_LT(longer[0][13], 14.0f);
}

TEST(LinearPrediction, RepairOrderDoesNotMatter)
{
    Signal<float> frame = sine(2, 512, 0.021);
    frame[1][200] = 3.0f;
    const Signal<float> a = computePredictionCoefficients(frame, 12);
    // The second run lies inside the first one's backward history.
    const std::vector<GapRun> forward{{1, 190, 198}, {1, 200, 203}, {0, 300, 310}};
    const std::vector<GapRun> backward{forward[2], forward[1], forward[0]};
    const Signal<float> one = repairRuns(frame, a, forward);
    const Signal<float> two = repairRuns(frame, a, backward);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(one[ch][i], two[ch][i]);
}

TEST(LinearPrediction, GapsWhoseHistoryLeavesTheChannelAreLeftAlone)
{
    const Signal<float> frame = sine(1, 64, 0.05);
    const Signal<float> a = computePredictionCoefficients(frame, 8);
    const std::vector<GapRun> cases{{0, 7, 10}, {0, 50, 57}, {0, 20, 20}, {1, 20, 24}, {-1, 20, 24}};
    for (const GapRun& run : cases)
    {
        const Signal<float> out = repairRuns(frame, a, std::vector<GapRun>{run});
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(out[0][i], frame[0][i]) << run.start << " " << run.end;
    }
    // The last gap whose backward history just fits is repaired.
    Signal<float> damaged = frame.clone();
    damaged[0][55] = 9.0f;
    const Signal<float> fixed = repairRuns(damaged, a, std::vector<GapRun>{{0, 50, 56}});
    EXPECT_LT(std::abs(fixed[0][55]), 1.5f);
}

} // namespace
} // namespace kelm::audio

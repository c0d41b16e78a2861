/*
 * Checks DirectFir against a reference convolution accumulated in double precision, and against
 * small cases worked by hand. Responses are indexed output, then input, then tap; processMatrix
 * returns one channel per output with the inputs summed, while processParallel keeps every output
 * and input pair apart. The filter remembers past input between calls, so the tests feed
 * consecutive blocks and compare at absolute stream positions. Loading responses, reset and
 * setHistory each replace that memory, and the later tests pin down what the next block then sees.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "convolution_reference.h"
#include "dsp/convolver/direct_fir.h"

using kelm::audio::DirectFir;
using kelm::audio::Signal;

namespace
{

Signal<float> fromValues(std::vector<std::vector<float>> channels)
{
    // The first channel sets the sample count, so there must be at least one channel and all of
    // them must have equal length.
    Signal<float> s(static_cast<int>(channels.size()), static_cast<int>(channels.front().size()));
    for (int c = 0; c < s.numChannels; ++c)
        std::copy(channels[c].begin(), channels[c].end(), s[c]);
    return s;
}

// Random responses (outputs x inputs x length) and a random input stream cut into blocks of varied length,
// some of 512 samples or more so that long filters take the primitive's FFT path too.
struct FirCase
{
    int outputs, inputs, length;
};

class DirectFirOracle : public ::testing::TestWithParam<FirCase>
{
};

} // namespace

TEST_P(DirectFirOracle, MatrixAndParallelMatchDoubleConvolutionOverRandomBlocks)
{
    const FirCase fc = GetParam();
    std::vector<Signal<float>> responses;
    // A different seed per output makes the responses differ, so mixed-up outputs would show as
    // errors.
    for (int o = 0; o < fc.outputs; ++o)
        responses.push_back(kqtest::randomSignal(fc.inputs, fc.length, 100 + o));
    constexpr int total = 4000;
    const Signal<float> x = kqtest::randomSignal(fc.inputs, total, 7);
    const std::vector<int> blocks = {1, 37, 700, 128, 5, 513, 1024, 300, 2, 1290};

    // Two instances, because each process call advances the filter's remembered input; a single
    // one would take every block in twice.
    DirectFir matrix, parallel;
    matrix.setImpulseResponses(responses);
    parallel.setImpulseResponses(responses);
    EXPECT_EQ(matrix.getNumOutputs(), fc.outputs);
    EXPECT_EQ(matrix.getNumInputs(), fc.inputs);
    EXPECT_EQ(matrix.getLength(), fc.length);
    int start = 0;
    for (int n : blocks)
    {
        const Signal<float> block = x.getSamples(start, n);
        const Signal<float> sum = matrix.processMatrix(block);
        const std::vector<Signal<float>> apart = parallel.processParallel(block);
        ASSERT_EQ(sum.numChannels, fc.outputs);
        ASSERT_EQ(apart.size(), static_cast<size_t>(fc.outputs));
        for (int o = 0; o < fc.outputs; ++o)
            for (int i = 0; i < n; ++i)
            {
                // The reference is evaluated at the position in the whole stream, so taps reaching
                // back before this block test the carried-over input. In the third block start is
                // 38, so i = 0 is t = 38.
                const int t = start + i;
                double ref = 0.0, scale = 0.0;
                for (int k = 0; k < fc.inputs; ++k)
                {
                    const double one = kqtest::convolveAt(responses[o][k], fc.length, x[k], t);
                    const double mag = kqtest::magnitudeAt(responses[o][k], fc.length, x[k], t);
                    // The tolerance scales with the magnitude at this position, as float rounding
                    // does, and the tiny constant keeps it above zero when that magnitude is zero.
                    ASSERT_NEAR(apart[o][k][i], one, 1e-5 * mag + 1e-30) << o << "/" << k << " t=" << t;
                    ref += one;
                    scale += mag;
                }
                ASSERT_NEAR(sum[o][i], ref, 1e-5 * scale + 1e-30) << o << " t=" << t;
            }
        start += n;
    }
    // The block lengths must add up to 4000, or part of the input would go untested.
    EXPECT_EQ(start, total);
}

// Unequal input and output counts expose swapped indices, and the lengths run from a single tap to
// 300.
INSTANTIATE_TEST_SUITE_P(Shapes, DirectFirOracle,
                         ::testing::Values(FirCase{1, 1, 1}, FirCase{2, 3, 37}, FirCase{3, 2, 128},
                                           FirCase{1, 4, 300}));

TEST(DirectFir, UnitImpulsesSumTheInputsAndTheDelayLineCarriesOver)
{
    DirectFir fir;
    // One output with two inputs of one unit tap each: the first sample is 1 + 10 = 11.
    fir.setImpulseResponses({fromValues({{1.0f}, {1.0f}})});
    const Signal<float> sum = fir.processMatrix(fromValues({{1.0f, 2.0f, 3.0f}, {10.0f, 20.0f, 30.0f}}));
    ASSERT_EQ(sum.numChannels, 1);
    EXPECT_EQ(std::vector<float>(sum[0], sum[0] + 3), (std::vector<float>{11.0f, 22.0f, 33.0f}));

    fir.setImpulseResponses({fromValues({{1.0f, 0.5f}})});
    fir.processMatrix(fromValues({{0.0f, 0.0f, 4.0f}}));
    // The 4 ended the previous block, so the 0.5 tap brings it back as 2 in the first sample here;
    // the second sample is past the response's reach and is 0.
    const Signal<float> next = fir.processMatrix(fromValues({{0.0f, 0.0f}}));
    EXPECT_FLOAT_EQ(next[0][0], 2.0f);
    EXPECT_FLOAT_EQ(next[0][1], 0.0f);
}

TEST(DirectFir, LoadingAgainRestartsFromSilence)
{
    const std::vector<Signal<float>> responses = {kqtest::randomSignal(2, 50, 3)};
    DirectFir fir;
    fir.setImpulseResponses(responses);
    // Fills the memory with noise. With 50 taps its tail could reach 49 samples into the next
    // block, so the 64 silent samples checked below cover all of it.
    fir.processMatrix(kqtest::randomSignal(2, 200, 4));
    fir.setImpulseResponses(responses);
    const Signal<float> silence(2, 64, 0.0f);
    const Signal<float> out = fir.processMatrix(silence);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(out[0][i], 0.0f) << i;
}

// The filters continue as if the history had been their input: a short history behaves as if silence preceded
// it, of a long one only the last response-length samples count. reset is a history of silence.
TEST(DirectFir, HistoryShortLongAndReset)
{
    constexpr int length = 40;
    const std::vector<Signal<float>> responses = {kqtest::randomSignal(2, length, 5),
                                                  kqtest::randomSignal(2, length, 6)};
    const Signal<float> block = kqtest::randomSignal(2, 100, 8);
    // No history (the reset case), shorter than the response, exactly as long, and far longer.
    for (int historyLength : {0, 10, length, 300})
    {
        SCOPED_TRACE(historyLength);
        const Signal<float> history = kqtest::randomSignal(2, historyLength, 9);
        DirectFir fir;
        fir.setImpulseResponses(responses);
        fir.processMatrix(kqtest::randomSignal(2, 77, 10)); // overwritten by the history
        if (historyLength == 0)
            fir.reset();
        else
            fir.setHistory(history);
        const Signal<float> out = fir.processMatrix(block);

        // The reference convolves history and block as one stream, so output sample i lies at
        // historyLength + i. With a history of 300, the first one uses stream samples 261 to 300.
        const Signal<float> stream = historyLength == 0 ? block : concatenate(history, block);
        for (int o = 0; o < 2; ++o)
            for (int i = 0; i < 100; ++i)
            {
                const int t = historyLength + i;
                double ref = 0.0;
                for (int k = 0; k < 2; ++k)
                    ref += kqtest::convolveAt(responses[o][k], length, stream[k], t);
                ASSERT_NEAR(out[o][i], ref, 1e-5) << o << "/" << i;
            }
    }
}

TEST(DirectFir, HistoryAndResetOnAnEmptyMatrixDoNothing)
{
    // No responses are loaded, so both calls must leave the counts at zero.
    DirectFir fir;
    fir.setHistory(kqtest::randomSignal(1, 10, 1));
    fir.reset();
    EXPECT_EQ(fir.getNumOutputs(), 0);
    EXPECT_EQ(fir.getLength(), 0);
}

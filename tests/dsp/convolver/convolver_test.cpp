#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "convolution_reference.h"
#include "dsp/convolver/convolver.h"
#include "support/heap_counter.h"

using kelm::audio::Convolver;
using kelm::audio::PartitionSpan;
using kelm::audio::Signal;

namespace
{

std::vector<Signal<float>> randomResponses(int outputs, int inputs, int length, uint32_t seed)
{
    std::vector<Signal<float>> responses;
    for (int o = 0; o < outputs; ++o)
        responses.push_back(kqtest::randomSignal(inputs, length, seed + static_cast<uint32_t>(o)));
    return responses;
}

// A convolver's output over a whole stream: outputs[o][k] holds, for the matrix path, output o in k = 0 and,
// for the channel-wise path, input k through response o.
struct Recording
{
    std::vector<std::vector<std::vector<float>>> outputs;
};

Recording run(Convolver& conv, const Signal<float>& x, const std::vector<int>& blocks, bool matrix,
              int numOutputs)
{
    Recording rec;
    const int channels = matrix ? 1 : x.numChannels;
    rec.outputs.assign(static_cast<size_t>(numOutputs),
                       std::vector<std::vector<float>>(static_cast<size_t>(channels), std::vector<float>()));
    int start = 0;
    for (int n : blocks)
    {
        const Signal<float> block = x.getSamples(start, n);
        std::vector<Signal<float>> results;
        if (matrix)
            results = {conv.processMatrix(block)};
        else
            results = conv.processParallel(block);
        for (int o = 0; o < numOutputs; ++o)
        {
            const Signal<float>& r = matrix ? results[0] : results[static_cast<size_t>(o)];
            EXPECT_EQ(r.numSamples, n);
            for (int c = 0; c < channels; ++c)
            {
                const float* src = matrix ? r[o] : r[c];
                auto& dst = rec.outputs[static_cast<size_t>(o)][static_cast<size_t>(c)];
                dst.insert(dst.end(), src, src + n);
            }
        }
        start += n;
    }
    return rec;
}

// Checks the recorded samples at the given times against the brute-force double convolution of the stream
// with the responses. Error measure: |y - ref| relative to the RMS of the reference over the checked samples,
// at most 1e-5 (a float FFT convolution of long random signals errs by about 1e-7 to 1e-6 on this scale).
void expectConvolution(const Recording& rec, const std::vector<Signal<float>>& responses,
                       const Signal<float>& x, const std::vector<int>& times, bool matrix)
{
    const int outputs = static_cast<int>(responses.size());
    const int inputs = x.numChannels;
    const int length = responses[0].numSamples;
    for (int o = 0; o < outputs; ++o)
        for (int c = 0; c < (matrix ? 1 : inputs); ++c)
        {
            std::vector<double> ref, got;
            for (int t : times)
            {
                double sum = 0.0;
                for (int k = 0; k < inputs; ++k)
                    if (matrix || k == c)
                        sum += kqtest::convolveAt(responses[static_cast<size_t>(o)][k], length, x[k], t);
                ref.push_back(sum);
                got.push_back(
                    rec.outputs[static_cast<size_t>(o)][static_cast<size_t>(c)][static_cast<size_t>(t)]);
            }
            double energy = 0.0;
            for (double r : ref)
                energy += r * r;
            const double rms = std::sqrt(energy / static_cast<double>(ref.size()));
            for (size_t i = 0; i < ref.size(); ++i)
                ASSERT_LE(std::abs(got[i] - ref[i]), 1e-5 * rms + 1e-12)
                    << "output " << o << " channel " << c << " t=" << times[i] << " ref " << ref[i];
        }
}

// Every sample up to 2048, then random samples, sorted.
std::vector<int> checkTimes(int total, int randomCount, uint32_t seed)
{
    std::vector<int> times;
    for (int t = 0; t < std::min(total, 2048); ++t)
        times.push_back(t);
    std::mt19937 rng(seed);
    if (total > 2048)
    {
        std::uniform_int_distribution<int> pick(2048, total - 1);
        for (int i = 0; i < randomCount; ++i)
            times.push_back(pick(rng));
    }
    std::sort(times.begin(), times.end());
    return times;
}

struct OracleCase
{
    int blockSize; // the block size it is loaded with; an invalid one (-1, 0, 100, 384) selects the direct
                   // head, which then runs under blocks of random lengths
    bool matrix;
    bool halves;
    int inputs, outputs, length;
};

std::string caseName(const ::testing::TestParamInfo<OracleCase>& info)
{
    const OracleCase& c = info.param;
    const bool valid = kelm::audio::isValidBlockSize(c.blockSize);
    return (valid ? "block" : "head_load") +
           (c.blockSize < 0 ? std::string("M1") : std::to_string(c.blockSize)) +
           (c.matrix ? "_matrix_" : "_parallel_") + (c.halves ? "halves_" : "") + std::to_string(c.inputs) +
           "x" + std::to_string(c.outputs) + "_len" + std::to_string(c.length);
}

class ConvolverOracle : public ::testing::TestWithParam<OracleCase>
{
};

} // namespace

// Random responses under random block sequences (multiples of the block size in the block layout, any lengths
// with the direct head) equal the brute-force convolution with no latency.
TEST_P(ConvolverOracle, EqualsBruteForceConvolutionWithoutLatency)
{
    const OracleCase oc = GetParam();
    const bool blockLayout = kelm::audio::isValidBlockSize(oc.blockSize);
    const auto responses = randomResponses(oc.outputs, oc.inputs, oc.length, 1000u + oc.length);
    const int total = std::min(oc.length, 60000) + 3000;
    const Signal<float> x = kqtest::randomSignal(oc.inputs, total, 77);
    const std::vector<int> blocks = blockLayout ? kqtest::blockSequence(total, oc.blockSize, 3, 5)
                                                : kqtest::blockSequence(total, 1, 1100, 6);
    // The stream must end on a whole block in the block layout.
    const int used = blockLayout ? total / oc.blockSize * oc.blockSize : total;
    std::vector<int> usedBlocks;
    for (int done = 0, i = 0; done < used; ++i)
    {
        usedBlocks.push_back(std::min(blocks[static_cast<size_t>(i)], used - done));
        done += usedBlocks.back();
    }

    Convolver conv;
    if (oc.halves)
        conv.enableHalfPartitions();
    conv.setImpulseResponses(responses, oc.blockSize);
    EXPECT_EQ(conv.getBlockSize(), blockLayout ? oc.blockSize : -1);
    const Recording rec = run(conv, x, usedBlocks, oc.matrix, oc.outputs);
    expectConvolution(rec, responses, x, checkTimes(used, 600, 9), oc.matrix);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ConvolverOracle,
    ::testing::Values(OracleCase{256, true, true, 2, 3, 50000}, OracleCase{256, false, false, 1, 2, 300},
                      OracleCase{512, false, false, 3, 2, 1}, OracleCase{512, true, true, 2, 2, 23456},
                      OracleCase{1024, true, false, 1, 1, 7777}, OracleCase{1024, false, true, 2, 1, 1024},
                      OracleCase{-1, true, true, 2, 2, 129}, OracleCase{100, false, true, 2, 2, 50000},
                      OracleCase{0, true, false, 3, 1, 128}, OracleCase{384, false, false, 1, 1, 19001},
                      OracleCase{-1, true, false, 2, 3, 4096}, OracleCase{100, false, true, 1, 3, 1},
                      OracleCase{-1, false, false, 2, 1, 700}),
    caseName);

TEST(Convolver, PartitionPlansOfBothLayouts)
{
    Convolver halves;
    halves.enableHalfPartitions();
    halves.setImpulseResponse(kqtest::randomSignal(1, 48000, 1), 256);
    EXPECT_EQ(halves.getPartitions(), (std::vector<PartitionSpan>{{0, 256},
                                                                  {256, 256},
                                                                  {512, 512},
                                                                  {1024, 1024},
                                                                  {2048, 2048},
                                                                  {4096, 1024},
                                                                  {5120, 4096},
                                                                  {9216, 8192},
                                                                  {17408, 16384},
                                                                  {33792, 16384}}));
    Convolver head;
    head.setImpulseResponse(kqtest::randomSignal(2, 1000, 2), 100);
    EXPECT_EQ(head.getBlockSize(), -1);
    EXPECT_EQ(head.getPartitions(), (std::vector<PartitionSpan>{{128, 128}, {256, 256}, {512, 512}}));
    head.setImpulseResponse(kqtest::randomSignal(2, 128, 2), 100);
    EXPECT_TRUE(head.getPartitions().empty());
}

TEST(Convolver, ValidBlockSizesSelectTheLayout)
{
    for (int host : {-1, 0, 128, 200, 384, 1000})
    {
        Convolver conv(kqtest::randomSignal(1, 3000, 3), host);
        EXPECT_EQ(conv.getBlockSize(), -1) << host;
        EXPECT_EQ(conv.getPartitions().front().offset, 128) << host;
    }
    for (int host : {256, 4096})
    {
        Convolver conv(kqtest::randomSignal(1, 3000, 3), host);
        EXPECT_EQ(conv.getBlockSize(), host);
        EXPECT_EQ(conv.getPartitions().front(), (PartitionSpan{0, host}));
    }
}

TEST(Convolver, ImpulseAt300IsADelayOf300)
{
    Signal<float> response(1, 301, 0.0f);
    response[0][300] = 1.0f;
    Convolver conv(response, 256);
    const Signal<float> x = kqtest::randomSignal(1, 256 * 6, 4);
    for (int b = 0; b < 6; ++b)
    {
        const Signal<float> y = conv.process(x.getSamples(256 * b, 256));
        for (int i = 0; i < 256; ++i)
        {
            const int t = 256 * b + i;
            ASSERT_NEAR(y[0][i], t >= 300 ? x[0][t - 300] : 0.0f, 1e-6f) << t;
        }
    }
}

TEST(Convolver, EmptyConvolverReturnsNoChannelsAndIgnoresBlockSizes)
{
    Convolver conv;
    EXPECT_EQ(conv.processMatrix(kqtest::randomSignal(2, 64, 1)).numChannels, 0);
    EXPECT_EQ(conv.process(kqtest::randomSignal(2, 64, 1)).numChannels, 0);
    EXPECT_TRUE(conv.processParallel(kqtest::randomSignal(2, 64, 1)).empty());
    EXPECT_FALSE(conv.setBlockSize(512));
    EXPECT_EQ(conv.getBlockSize(), 0);
}

// Responses without samples convolve to silence in both layouts.
TEST(Convolver, ResponsesWithoutSamplesGiveSilence)
{
    for (int host : {100, 256})
    {
        Convolver conv;
        conv.setImpulseResponses({Signal<float>(2, 0), Signal<float>(2, 0)}, host);
        const Signal<float> out = conv.processMatrix(kqtest::randomSignal(2, 256, 3));
        ASSERT_EQ(out.numChannels, 2);
        for (int o = 0; o < 2; ++o)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(out[o][i], 0.0f) << host;
    }
}

// A result the caller still holds keeps its samples; the convolver reuses only storage nobody else holds.
TEST(Convolver, HeldResultsAreNotOverwritten)
{
    Convolver conv(kqtest::randomSignal(2, 2000, 5), 256);
    const Signal<float> first = conv.processMatrix(kqtest::randomSignal(2, 256, 6));
    const Signal<float> copy = first.clone();
    const Signal<float> second = conv.processMatrix(kqtest::randomSignal(2, 256, 7));
    EXPECT_NE(first.data, second.data);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(first[0][i], copy[0][i]);
}

namespace
{

// Runs x through conv in blocks of n, reloading `reload` (same shape or not) before block reloadAt.
Recording runWithReload(Convolver& conv, const Signal<float>& x, int n, int reloadAt,
                        const std::vector<Signal<float>>& reload, int hostBlock, bool matrix)
{
    std::vector<int> before(static_cast<size_t>(reloadAt), n);
    std::vector<int> after(static_cast<size_t>(x.numSamples / n - reloadAt), n);
    Recording rec = run(conv, x.getSamples(0, reloadAt * n), before, matrix, conv.getNumOutputs());
    conv.setImpulseResponses(reload, hostBlock);
    const Signal<float> rest = x.getSamples(reloadAt * n, x.numSamples - reloadAt * n);
    const Recording tail = run(conv, rest, after, matrix, static_cast<int>(reload.size()));
    rec.outputs.resize(tail.outputs.size());
    for (size_t o = 0; o < tail.outputs.size(); ++o)
        for (size_t c = 0; c < tail.outputs[o].size(); ++c)
        {
            auto& dst = rec.outputs[o].size() > c ? rec.outputs[o][c]
                                                  : rec.outputs[o].emplace_back(reloadAt * n, 0.0f);
            dst.resize(static_cast<size_t>(reloadAt * n));
            dst.insert(dst.end(), tail.outputs[o][c].begin(), tail.outputs[o][c].end());
        }
    return rec;
}

} // namespace

// Reloading the same responses changes nothing in the output, in both layouts (the direct head included).
// Reloading other responses of the same shape continues from the stream's history: once the outputs computed
// before the reload have drained, the output is the new responses applied to the whole stream.
TEST(Convolver, ReloadingTheSameShapeKeepsTheHistory)
{
    constexpr int length = 5000;
    for (int hostBlock : {256, 96})
    {
        SCOPED_TRACE(hostBlock);
        const auto h1 = randomResponses(2, 2, length, 21);
        const auto h2 = randomResponses(2, 2, length, 31);
        constexpr int reloadBlock = 30;
        const int reloadTime = reloadBlock * hostBlock;
        const int numBlocks = reloadBlock + length / hostBlock + 2;
        const Signal<float> x = kqtest::randomSignal(2, hostBlock * numBlocks, 8);

        Convolver plain, same, other;
        for (Convolver* c : {&plain, &same, &other})
            c->setImpulseResponses(h1, hostBlock);
        const Recording uninterrupted =
            run(plain, x, std::vector<int>(static_cast<size_t>(numBlocks), hostBlock), true, 2);
        const Recording reloaded = runWithReload(same, x, hostBlock, reloadBlock, h1, hostBlock, true);
        for (int o = 0; o < 2; ++o)
            for (int t = 0; t < x.numSamples; ++t)
                ASSERT_NEAR(reloaded.outputs[o][0][t], uninterrupted.outputs[o][0][t], 1e-5f)
                    << o << " " << t;

        const Recording changed = runWithReload(other, x, hostBlock, reloadBlock, h2, hostBlock, true);
        // Every partition has delivered what it computed before the reload by its own offset.
        std::vector<int> times;
        for (int t = reloadTime + other.getPartitions().back().offset; t < reloadTime + length; t += 3)
            times.push_back(t);
        ASSERT_GT(times.size(), 100u);
        expectConvolution(changed, h2, x, times, true);
    }
}

// A longer response of the same counts adds segments behind the kept ones (their delay lines grow); a
// shorter one drops them. Once the reload has drained, the output is the new set applied to the whole stream.
TEST(Convolver, ReloadingAnotherLengthContinuesWithTheNewPlan)
{
    for (int hostBlock : {512, 100})
        for (bool matrix : {true, false})
        {
            SCOPED_TRACE(::testing::Message() << hostBlock << (matrix ? " matrix" : " parallel"));
            const int n = hostBlock == 512 ? 512 : 128;
            const auto shortSet = randomResponses(2, 2, 3000, 71);
            const auto longSet = randomResponses(2, 2, 11000, 81);
            const Signal<float> x = kqtest::randomSignal(2, n * 120, 16);
            for (const auto& [first, second] :
                 {std::pair{&shortSet, &longSet}, std::pair{&longSet, &shortSet}})
            {
                Convolver conv;
                conv.enableHalfPartitions();
                conv.setImpulseResponses(*first, hostBlock);
                const Recording rec = runWithReload(conv, x, n, 30, *second, hostBlock, matrix);
                std::vector<int> times;
                for (int t = 30 * n + 2 * (*second)[0].numSamples; t < x.numSamples; t += 97)
                    times.push_back(t);
                expectConvolution(rec, *second, x, times, matrix);
            }
        }
}

// Another output count starts from silence: the output is the convolution of the input that followed the
// change alone.
TEST(Convolver, ANewOutputCountRestartsFromSilence)
{
    const Signal<float> x = kqtest::randomSignal(2, 512 * 20, 12);
    const Signal<float> after = x.getSamples(512 * 10, 512 * 10);
    const auto two = randomResponses(2, 2, 3000, 41);
    const auto three = randomResponses(3, 2, 3000, 51);
    const std::vector<int> blocks512(10, 512);

    Convolver outputs;
    outputs.setImpulseResponses(two, 512);
    run(outputs, x.getSamples(0, 512 * 10), blocks512, true, 2);
    outputs.setImpulseResponses(three, 512);
    expectConvolution(run(outputs, after, blocks512, true, 3), three, after, checkTimes(5120, 0, 1), true);
}

// A change of block size re-partitions from the kept input: the convolution of the whole stream goes on
// without a gap, from the first sample after the change, through every pair of layouts (block sizes, the
// direct head) and in both ways of combining. A length that the current layout takes (a whole multiple of its
// block size, or any length in the direct-head layout when it selects no block size) changes nothing.
TEST(Convolver, ABlockSizeChangeContinuesTheConvolution)
{
    constexpr int length = 6000;
    const auto responses = randomResponses(2, 2, length, 41);
    // Host block lengths and the block size each leaves the convolver in (-1: the direct head).
    const std::vector<std::pair<int, int>> lengths = {{512, 512}, {1024, 512}, {768, -1},    {256, 256},
                                                      {768, 256}, {100, -1},   {4096, 4096}, {1, -1},
                                                      {512, 512}, {8192, 512}, {300, -1},    {256, 256}};
    std::vector<int> blocks;
    for (const auto& [n, blockSize] : lengths)
        for (int i = 0; i < std::max(1, 1536 / n); ++i)
            blocks.push_back(n);
    int total = 0;
    for (int n : blocks)
        total += n;
    const Signal<float> x = kqtest::randomSignal(2, total, 12);
    for (bool matrix : {true, false})
    {
        SCOPED_TRACE(matrix ? "matrix" : "parallel");
        Convolver conv;
        conv.enableHalfPartitions();
        conv.setImpulseResponses(responses, 512);
        Recording rec;
        rec.outputs.assign(2, std::vector<std::vector<float>>(matrix ? 1 : 2));
        int start = 0;
        std::size_t step = 0;
        for (int n : blocks)
        {
            while (lengths[step].first != n)
                ++step;
            const int before = conv.getBlockSize();
            EXPECT_EQ(conv.setBlockSize(n), lengths[step].second != before) << n;
            EXPECT_EQ(conv.getBlockSize(), lengths[step].second) << n;
            const Recording part = run(conv, x.getSamples(start, n), {n}, matrix, 2);
            for (size_t o = 0; o < 2; ++o)
                for (size_t c = 0; c < rec.outputs[o].size(); ++c)
                    rec.outputs[o][c].insert(rec.outputs[o][c].end(), part.outputs[o][c].begin(),
                                             part.outputs[o][c].end());
            start += n;
        }
        expectConvolution(rec, responses, x, checkTimes(total, 3000, 2), matrix);
    }
}

// Once reserved for blocks of up to M samples, any sequence of lengths 1 .. M runs the loaded layout as it
// is: no re-partition, no heap call, and the brute-force convolution throughout. The sequences switch the
// block layout's heads in every way: a host that cuts its blocks at automation points (B, 3B/4, B/4), lengths
// at random, off the frame grid and back on it, and blocks of B that start off the grid.
struct AnyLengthCase
{
    int blockSize;
    int maxLength; // reserved
    bool matrix;
    int inputs, outputs, length;
    int sequence; // 0: B, 3B/4, B/4 repeated; 1: random 1 .. maxLength; 2: one odd block, then blocks of B
                  // with one of B/2 now and then (back on the grid)
};

class ConvolverAnyLength : public ::testing::TestWithParam<AnyLengthCase>
{
};

TEST_P(ConvolverAnyLength, ReservedLengthsNeitherRepartitionNorAllocate)
{
    const AnyLengthCase c = GetParam();
    const auto responses = randomResponses(c.outputs, c.inputs, c.length, 300u + c.length);
    constexpr int total = 40000;
    std::vector<int> blocks;
    std::mt19937 rng(static_cast<uint32_t>(c.sequence + c.blockSize));
    std::uniform_int_distribution<int> any(1, c.maxLength);
    for (int done = 0, i = 0; done < total; ++i)
    {
        int n = c.blockSize;
        if (c.sequence == 0)
            n = (i % 3 == 0 ? 4 : i % 3 == 1 ? 3 : 1) * c.blockSize / 4;
        else if (c.sequence == 1)
            n = any(rng);
        else if (i == 1)
            n = 77;
        else if (i % 9 == 5)
            n = c.blockSize / 2;
        n = std::min(n, total - done);
        blocks.push_back(n);
        done += n;
    }
    const Signal<float> x = kqtest::randomSignal(c.inputs, total, 91);
    std::vector<Signal<float>> inputs;
    for (int start = 0; const int n : blocks)
    {
        inputs.push_back(x.getSamples(start, n));
        start += n;
    }

    Convolver conv;
    conv.enableHalfPartitions();
    conv.setImpulseResponses(responses, c.blockSize);
    conv.reserve(c.maxLength, c.matrix);
    const std::vector<PartitionSpan> plan = conv.getPartitions();
    const int channels = c.matrix ? c.outputs : c.inputs;
    Recording rec;
    rec.outputs.assign(static_cast<size_t>(c.matrix ? c.outputs : 1),
                       std::vector<std::vector<float>>(static_cast<size_t>(c.matrix ? 1 : c.inputs)));
    long worstCalls = 0;
    for (const Signal<float>& block : inputs)
    {
        Signal<float> y;
        {
            const kelm::testsupport::HeapCallCounter counter;
            y = c.matrix ? conv.processMatrix(block) : conv.process(block);
            worstCalls = std::max(worstCalls, counter.calls().total());
        }
        ASSERT_EQ(y.numChannels, channels);
        ASSERT_EQ(y.numSamples, block.numSamples);
        for (int ch = 0; ch < channels; ++ch)
        {
            auto& dst =
                rec.outputs[static_cast<size_t>(c.matrix ? ch : 0)][static_cast<size_t>(c.matrix ? 0 : ch)];
            dst.insert(dst.end(), y[ch], y[ch] + block.numSamples);
        }
    }
    if (kelm::testsupport::heapCountingAvailable())
        EXPECT_EQ(worstCalls, 0);
    EXPECT_EQ(conv.getBlockSize(), c.blockSize);
    EXPECT_EQ(conv.getPartitions(), plan);
    // process returns the first response's results only.
    expectConvolution(rec, c.matrix ? responses : std::vector<Signal<float>>{responses[0]}, x,
                      checkTimes(total, 3000, 4), c.matrix);
}

INSTANTIATE_TEST_SUITE_P(Sequences, ConvolverAnyLength,
                         ::testing::Values(AnyLengthCase{512, 512, true, 2, 2, 30000, 0},
                                           AnyLengthCase{512, 512, false, 2, 2, 4800, 0},
                                           AnyLengthCase{512, 512, true, 3, 2, 30000, 1},
                                           AnyLengthCase{256, 1024, false, 2, 1, 9000, 1},
                                           AnyLengthCase{1024, 1024, true, 2, 3, 20000, 2},
                                           AnyLengthCase{512, 512, false, 1, 1, 300, 2},
                                           AnyLengthCase{-1, 384, true, 2, 2, 12000, 1}),
                         [](const ::testing::TestParamInfo<AnyLengthCase>& info)
                         {
                             const AnyLengthCase& c = info.param;
                             return "block" +
                                    (c.blockSize < 0 ? std::string("M1") : std::to_string(c.blockSize)) +
                                    "_max" + std::to_string(c.maxLength) +
                                    (c.matrix ? "_matrix_" : "_parallel_") + std::to_string(c.inputs) + "x" +
                                    std::to_string(c.outputs) + "_len" + std::to_string(c.length) + "_seq" +
                                    std::to_string(c.sequence);
                         });

// setHistory continues as if the history had been the input so far (a short one preceded by silence);
// reset is a history of silence.
TEST(Convolver, HistoryAndReset)
{
    constexpr int length = 3000;
    const auto responses = randomResponses(2, 2, length, 61);
    const Signal<float> block = kqtest::randomSignal(2, 1024, 13);
    for (int hostBlock : {512, 100})
        for (int historyLength : {0, 50, 1000, 8000})
        {
            SCOPED_TRACE(::testing::Message() << hostBlock << " " << historyLength);
            const Signal<float> history = kqtest::randomSignal(2, historyLength, 14);
            for (bool matrix : {true, false})
            {
                Convolver conv;
                conv.setImpulseResponses(responses, hostBlock);
                run(conv, kqtest::randomSignal(2, 2048, 15), std::vector<int>(4, 512), matrix, 2);
                if (historyLength == 0)
                    conv.reset();
                else
                    conv.setHistory(history);
                const std::vector<int> blocks =
                    hostBlock == 512 ? std::vector<int>{512, 512} : std::vector<int>{100, 300, 624};
                const Recording rec = run(conv, block, blocks, matrix, 2);
                const Signal<float> stream = historyLength == 0 ? block : concatenate(history, block);
                Recording shifted;
                shifted.outputs = rec.outputs;
                for (auto& output : shifted.outputs)
                    for (auto& channel : output)
                        channel.insert(channel.begin(), static_cast<size_t>(historyLength), 0.0f);
                std::vector<int> times;
                for (int t = historyLength; t < historyLength + 1024; ++t)
                    times.push_back(t);
                expectConvolution(shifted, responses, stream, times, matrix);
            }
        }
}

// Silent pairs (a whole silent output, a silent input column, responses with long silent stretches) and
// inputs that fall silent for a while and come back are skipped by the partitions; the result must still be
// the full convolution, in both layouts and both ways of combining.
TEST(Convolver, SilentPairsAndSilentInputStretchesAreStillConvolved)
{
    const int inputs = 3, outputs = 3, length = 9000;
    auto responses = randomResponses(outputs, inputs, length, 4242);
    for (int t = 0; t < length; ++t)
    {
        responses[1][0][t] = 0.0f; // output 1 hears no input 0
        responses[1][2][t] = 0.0f;
        responses[2][1][t] = 0.0f; // input 1 reaches output 0 alone
        responses[1][1][t] = 0.0f; // output 1 hears nothing
        if (t >= 300 && t < 6000)  // every pair silent over several whole partitions
            for (int o = 0; o < outputs; ++o)
                for (int k = 0; k < inputs; ++k)
                    responses[static_cast<size_t>(o)][k][t] = 0.0f;
    }
    const int total = 24576;
    Signal<float> x = kqtest::randomSignal(inputs, total, 31);
    for (int t = 2000; t < 15000; ++t)
        x[2][t] = 0.0f; // silent over whole frames, then back
    for (int t = 0; t < total; ++t)
        x[0][t] = t < 9000 ? 0.0f : x[0][t];

    for (const int blockSize : {512, 100})
        for (const bool matrix : {true, false})
        {
            SCOPED_TRACE(std::to_string(blockSize) + (matrix ? " matrix" : " parallel"));
            Convolver conv;
            conv.enableHalfPartitions();
            conv.setImpulseResponses(responses, blockSize);
            const std::vector<int> blocks = kelm::audio::isValidBlockSize(blockSize)
                                                ? std::vector<int>(total / blockSize, blockSize)
                                                : kqtest::blockSequence(total, 1, 700, 3);
            const Recording rec = run(conv, x, blocks, matrix, outputs);
            expectConvolution(rec, responses, x, checkTimes(total, 800, 5), matrix);
        }
}

// An input whose response was silent still has a past: when a reload of the same shape gives it taps, the
// segments that reach back before the reload must convolve what it really played (or the history installed
// for it), not silence. One input and one output: the plan's larger partitions are then cut into block-size
// segments, which reach furthest back.
TEST(Convolver, AnInputThatStartsToFeedOnAReloadKeepsItsPast)
{
    constexpr int length = 6000, n = 256, reloadBlock = 40;
    const std::vector<Signal<float>> silent = {Signal<float>(1, length, 0.0f)};
    const auto full = randomResponses(1, 1, length, 97);
    const Signal<float> x = kqtest::randomSignal(1, n * (reloadBlock + 40), 19);
    const int reloadTime = reloadBlock * n;
    for (const bool matrix : {true, false})
        for (const bool history : {false, true})
        {
            SCOPED_TRACE(::testing::Message()
                         << (matrix ? "matrix" : "parallel") << (history ? " history" : ""));
            Convolver conv;
            conv.setImpulseResponses(silent, n);
            Recording rec;
            if (history)
            {
                conv.setHistory(x.getSamples(0, reloadTime));
                conv.setImpulseResponses(full, n);
                const int rest = x.numSamples - reloadTime;
                rec = run(conv, x.getSamples(reloadTime, rest),
                          std::vector<int>(static_cast<size_t>(rest / n), n), matrix, 1);
                for (auto& channel : rec.outputs[0])
                    channel.insert(channel.begin(), static_cast<size_t>(reloadTime), 0.0f);
            }
            else
                rec = runWithReload(conv, x, n, reloadBlock, full, n, matrix);
            // Every partition of the plan has delivered what it computed before the reload by its own offset.
            std::vector<int> times;
            for (int t = reloadTime + conv.getPartitions().back().offset; t < x.numSamples; t += 5)
                times.push_back(t);
            expectConvolution(rec, full, x, times, matrix);
        }
}

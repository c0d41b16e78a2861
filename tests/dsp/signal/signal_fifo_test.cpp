/*
 * Tests the sample queue and the delay line on short counting sequences, so a misplaced sample can
 * be read off directly. The queue tests read, peek and skip across block borders and check the
 * running total, the channel count and the sharing of pushed storage. The delay tests feed blocks
 * through one line and join the outputs, because history and a pending crossfade carry over from
 * block to block. The order of setDelay and setMaxDelay matters: it decides whether the first
 * block is crossfaded.
 */
#include "dsp/signal/delay.h"
#include "dsp/signal/signal_fifo.h"
#include "signal_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace kelm::audio;
using kelm::audio::test::channelOf;
using kelm::audio::test::makeSignal;
using ::testing::ElementsAre;

namespace
{

// Two channels; channel 1 is channel 0 plus 100, so a swapped or dropped channel shows.
Signal<float> block2(std::vector<float> v)
{
    std::vector<float> w = v;
    for (float& x : w)
        x += 100.0f;
    return makeSignal({v, w});
}

// Blocks of 3, 5 and 2 samples holding 1..10.
class FifoWalk : public ::testing::Test
{
  protected:
    // The fixture is built anew for each test, so what one test reads or skips is still queued for
    // the next.
    void SetUp() override
    {
        fifo.push(block2({1, 2, 3}));
        fifo.push(block2({4, 5, 6, 7, 8}));
        fifo.push(block2({9, 10}));
    }
    SignalFifo fifo;
};

TEST_F(FifoWalk, ReadThenPeekAcrossBlocks)
{
    EXPECT_EQ(fifo.totalSamples, 10);
    // Takes the whole first block and one sample of the second, which leaves the front of the
    // queue inside a block for the peek that follows.
    const Signal<float> r = fifo.read(4);
    EXPECT_THAT(channelOf(r, 0), ElementsAre(1, 2, 3, 4));
    EXPECT_THAT(channelOf(r, 1), ElementsAre(101, 102, 103, 104));
    EXPECT_EQ(fifo.totalSamples, 6);
    EXPECT_THAT(channelOf(fifo.peek(4), 1), ElementsAre(105, 106, 107, 108));
    EXPECT_EQ(fifo.totalSamples, 6);
    EXPECT_THAT(channelOf(fifo.read(6), 0), ElementsAre(5, 6, 7, 8, 9, 10));
    EXPECT_EQ(fifo.totalSamples, 0);
}

TEST_F(FifoWalk, ReadingAWholeBlockRemovesIt)
{
    // The destination's own shape says how much to read, here exactly the first block. The front
    // must then move on to the next block rather than rest at the end of a used one.
    Signal<float> dst(2, 3);
    fifo.read(dst);
    EXPECT_THAT(channelOf(dst, 0), ElementsAre(1, 2, 3));
    // The next read starts at the first sample of the second block.
    EXPECT_THAT(channelOf(fifo.peek(1), 0), ElementsAre(4));
    EXPECT_THAT(channelOf(fifo.peekAt(0, 2), 0), ElementsAre(4, 5));
}

TEST_F(FifoWalk, PeekAtAndSkip)
{
    // Offset 4 passes the three samples of the first block and one of the second, so it lands on
    // 5. A negative offset counts as 0.
    EXPECT_THAT(channelOf(fifo.peekAt(4, 3), 0), ElementsAre(5, 6, 7));
    EXPECT_THAT(channelOf(fifo.peekAt(-3, 2), 0), ElementsAre(1, 2));
    EXPECT_THAT(channelOf(fifo.peekAt(6, 4), 1), ElementsAre(107, 108, 109, 110));
    fifo.skip(2);
    EXPECT_EQ(fifo.totalSamples, 8);
    // Offsets count from the current front: after skipping 2, offset 4 is sample 7, not 5.
    EXPECT_THAT(channelOf(fifo.peekAt(4, 3), 0), ElementsAre(7, 8, 9));
    fifo.skip(6);
    EXPECT_THAT(channelOf(fifo.read(2), 0), ElementsAre(9, 10));
}

TEST_F(FifoWalk, PeekPastTheEndLeavesTheRestUnwritten)
{
    // One channel is given although the queue holds two, and 12 samples although it holds 10. Just
    // what fits both sides is written, so the fill value survives in the last two places.
    Signal<float> dst(1, 12, -1.0f);
    fifo.peek(dst);
    EXPECT_THAT(channelOf(dst, 0), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1, -1));
    fifo.clear();
    EXPECT_EQ(fifo.totalSamples, 0);
    EXPECT_EQ(fifo.getNumChannels(), -1);
    fifo.peek(dst);
    EXPECT_EQ(dst[0][0], 1.0f);
}

TEST(SignalFifo, PushSharesStorage)
{
    SignalFifo fifo;
    Signal<float> b = makeSignal({{1, 2}});
    fifo.push(b);
    b[0][1] = 7.0f; // written after the push: the queue sees it
    // Letting go of the caller's signal must not free the samples: the queue keeps its own hold on
    // the storage.
    b = Signal<float>();
    EXPECT_THAT(channelOf(fifo.read(2), 0), ElementsAre(1, 7));
}

TEST(SignalFifo, ChannelCountFromTheFirstBlockWithStorage)
{
    SignalFifo fifo;
    EXPECT_EQ(fifo.read(3).numChannels, 0);
    EXPECT_EQ(fifo.peekAt(0, 3).numChannels, 0);
    fifo.push(Signal<float>());
    EXPECT_EQ(fifo.getNumChannels(), -1);
    // A block with channels but no samples has storage, so it settles the channel count while
    // adding nothing to the total. The block pushed before it had no storage and left the count at
    // -1.
    fifo.push(Signal<float>(3, 0));
    EXPECT_EQ(fifo.getNumChannels(), 3);
    EXPECT_EQ(fifo.totalSamples, 0);
    fifo.push(Signal<float>(3, 2, 1.0f));
    EXPECT_EQ(fifo.read(2).numChannels, 3);
}

// Feeds the blocks in order through the same line and joins the outputs. Each output must be as
// long as its input; the samples held back come out with later blocks.
std::vector<float> runDelay(Delay<float>& d, const std::vector<std::vector<float>>& blocks)
{
    std::vector<float> out;
    for (const auto& b : blocks)
    {
        const Signal<float> o = d.process(makeSignal({b}));
        EXPECT_EQ(o.numSamples, static_cast<int>(b.size()));
        out.insert(out.end(), o[0], o[0] + o.numSamples);
    }
    return out;
}

// With the delay set before the maximum, the line starts at that delay and no fade is heard.
TEST(Delay, SetDelayThenMaxDelay)
{
    Delay<float> d;
    d.setDelay(2);
    d.setMaxDelay(4);
    EXPECT_THAT(runDelay(d, {{1, 2, 3}, {4, 5, 6}}), ElementsAre(0, 0, 1, 2, 3, 4));
}

TEST(Delay, MaxDelayThenSetDelayCrossfadesTheFirstBlock)
{
    Delay<float> d;
    d.setMaxDelay(4);
    d.setDelay(2);
    const std::vector<float> out = runDelay(d, {{1, 2, 3}, {4, 5, 6}});
    // The first block fades from the undelayed signal to the one delayed by two samples.
    const std::vector<float> oldOut = {1, 2, 3}, newOut = {0, 0, 1};
    for (int k = 0; k < 3; ++k)
    {
        // A raised cosine over the block: g is 1, 0.75 and 0.25, so the second sample is 2 * 0.75
        // + 0 * 0.25 = 1.5.
        const double g = (1 + std::cos(M_PI * k / 3)) / 2;
        EXPECT_NEAR(out[k], oldOut[k] * g + newOut[k] * (1 - g), 1e-5) << k;
    }
    EXPECT_THAT(std::vector<float>(out.begin() + 3, out.end()), ElementsAre(2, 3, 4));
}

TEST(Delay, ShorterDelayCrossfadesOnceThenRunsUndelayed)
{
    Delay<float> d;
    d.setDelay(2);
    d.setMaxDelay(8);
    runDelay(d, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    d.setDelay(0);
    const std::vector<float> out = runDelay(d, {{9, 10, 11, 12}, {13, 14, 15, 16}});
    for (int k = 0; k < 4; ++k)
    {
        // At a delay of two, input 9 still gives 7. Halfway, at k = 2, g is 0.5 and the output is
        // (9 + 11) / 2 = 10.
        const double oldK = 7 + k, newK = 9 + k, g = (1 + std::cos(M_PI * k / 4)) / 2;
        EXPECT_NEAR(out[k], oldK * g + newK * (1 - g), 1e-5) << k;
    }
    EXPECT_THAT(std::vector<float>(out.begin() + 4, out.end()), ElementsAre(13, 14, 15, 16));
}

TEST(Delay, SplitIntoAnyBlocksGivesTheSameStream)
{
    std::vector<float> stream(40);
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<float>(i + 1);
    Delay<float> whole, split, reserved;
    for (Delay<float>* d : {&whole, &split, &reserved})
    {
        d->setDelay(7);
        d->setMaxDelay(9);
    }
    // Storage taken ahead for longer blocks than come changes nothing that is read.
    reserved.reserve(1, 32);
    const std::vector<float> a = runDelay(whole, {stream});
    std::vector<std::vector<float>> pieces;
    // The sizes add up to 40, the stream's length, and lie on both sides of the delay of 7, so
    // output comes partly from history and partly from the block itself.
    const int sizes[] = {1, 5, 3, 11, 2, 18};
    size_t at = 0;
    for (int s : sizes)
    {
        pieces.emplace_back(stream.begin() + at, stream.begin() + at + s);
        at += s;
    }
    EXPECT_EQ(runDelay(split, pieces), a);
    EXPECT_EQ(runDelay(reserved, pieces), a);
    EXPECT_EQ(a[6], 0.0f);
    EXPECT_EQ(a[7], 1.0f);
}

TEST(Delay, MaxDelayNoOpsAndRefills)
{
    Delay<float> d;
    d.setDelay(1);
    d.setMaxDelay(2);
    EXPECT_THAT(runDelay(d, {{1, 2, 3}}), ElementsAre(0, 1, 2));
    d.setMaxDelay(2);  // same maximum: history kept
    d.setMaxDelay(-1); // negative: ignored
    EXPECT_EQ(d.getMaxDelay(), 2);
    EXPECT_THAT(runDelay(d, {{4, 5, 6}}), ElementsAre(3, 4, 5));
    d.setMaxDelay(3); // new maximum: starts again from zeros
    EXPECT_THAT(runDelay(d, {{7, 8, 9}}), ElementsAre(0, 7, 8));
    // Clears the history but keeps the delay of 1, so one zero comes out before the new samples.
    d.reset();
    EXPECT_THAT(runDelay(d, {{1, 1, 1}}), ElementsAre(0, 1, 1));
}

TEST(Delay, ChannelCountChangeDiscardsHistoryAndEmptyBlocksPass)
{
    Delay<float> d;
    d.setDelay(2);
    d.setMaxDelay(2);
    runDelay(d, {{1, 2, 3}});
    // The mono history would have given 2 and 3 first; with two channels the line starts again
    // from zeros.
    const Signal<float> two = d.process(block2({4, 5, 6}));
    EXPECT_THAT(channelOf(two, 0), ElementsAre(0, 0, 4));
    EXPECT_THAT(channelOf(two, 1), ElementsAre(0, 0, 104));

    d.setDelay(0);
    const Signal<float> empty = d.process(Signal<float>(2, 0));
    EXPECT_EQ(empty.numChannels, 2);
    EXPECT_EQ(empty.numSamples, 0);
    // The pending crossfade was completed by the empty block.
    EXPECT_THAT(channelOf(d.process(block2({7, 8})), 0), ElementsAre(7, 8));

    // A fresh line takes a block without channels or samples, then runs as usual.
    Delay<float> fresh;
    const Signal<float> nothing = fresh.process(Signal<float>(0, 0));
    EXPECT_EQ(nothing.numChannels, 0);
    EXPECT_EQ(nothing.numSamples, 0);
    EXPECT_THAT(runDelay(fresh, {{1, 2}}), ElementsAre(1, 2));
}

} // namespace

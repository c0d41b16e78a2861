// The delay line's fade: a change of delay crossfaded over a fixed number of samples whatever the blocks are,
// changes that wait for a running fade, and the one-block crossfade that a fade length of 0 keeps.
#include "dsp/signal/delay.h"
#include "support/click_meter.h"
#include "support/heap_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace kelm::audio
{
namespace
{

using testsupport::clickLevel;
using testsupport::softSine;

constexpr double kRate = 48000.0;

// A change of delay, taken at the first block that starts at or after sample `at`.
struct Change
{
    int at;
    int delay;
};

struct Stream
{
    std::vector<float> out;
    std::vector<int> taken; // the sample at which each change was taken
    long heapCalls = 0;
};

// x through d in blocks of blockLength (the last one shorter), with the changes.
Stream runThrough(Delay<float>& d, const std::vector<float>& x, int blockLength,
                  const std::vector<Change>& changes)
{
    Stream run;
    run.out.reserve(x.size());
    run.taken.reserve(changes.size());
    const int total = static_cast<int>(x.size());
    Signal<float> block(1, blockLength);
    Signal<float> out(1, blockLength);
    size_t next = 0;
    const testsupport::HeapCallCounter heap;
    for (int start = 0; start < total; start += blockLength)
    {
        const int n = std::min(blockLength, total - start);
        if (next < changes.size() && start >= changes[next].at)
        {
            d.setDelay(changes[next++].delay);
            run.taken.push_back(start);
        }
        block.resize(1, n);
        std::copy(x.begin() + start, x.begin() + start + n, block[0]);
        d.process(block, out);
        run.out.insert(run.out.end(), out[0], out[0] + n);
    }
    run.heapCalls = heap.calls().total();
    return run;
}

Delay<float> makeDelay(int delay, int fadeLength, int blockLength)
{
    Delay<float> d;
    d.setDelay(delay);
    d.setMaxDelay(4800);
    d.reserve(1, blockLength);
    d.setFadeLength(fadeLength);
    return d;
}

// Samples [from, to) of out equal x delayed by `delay`, bit for bit.
int countOffDelay(const Stream& run, const std::vector<float>& x, int delay, int from, int to)
{
    int off = 0;
    for (int i = from; i < to; ++i)
        off += run.out[static_cast<size_t>(i)] != x[static_cast<size_t>(i - delay)];
    return off;
}

// A 1.25 ms step of the delay under a 1 kHz tone. Over a short block the two read positions are crossfaded
// within a millisecond or so, which clicks; a fade of 960 samples does not, at any block length, and ends on
// the new delay alone exactly 960 samples after the block in which the change was taken.
TEST(DelayFade, ChangeOfDelayFadesWithoutAClickAtEveryBlockLength)
{
    const std::vector<float> x = softSine(24000, 1000.0, kRate, 2400);
    const bool counted = testsupport::heapCountingAvailable();
    for (int blockLength : {64, 512, 1024, 37, 333})
    {
        SCOPED_TRACE(blockLength);
        double level[2] = {};
        for (int fadeLength : {0, 960})
        {
            Delay<float> d = makeDelay(1000, fadeLength, blockLength);
            const Stream run = runThrough(d, x, blockLength, {{12000, 1060}});
            const int taken = run.taken.at(0);
            level[fadeLength > 0] = clickLevel(run.out, kRate, taken - 2048, taken + 4096);
            if (counted)
            {
                EXPECT_EQ(run.heapCalls, 0) << "fade " << fadeLength;
            }
            const int end = taken + (fadeLength > 0 ? fadeLength : blockLength);
            EXPECT_NE(run.out[static_cast<size_t>(end - 1)], x[static_cast<size_t>(end - 1 - 1060)]);
            EXPECT_EQ(countOffDelay(run, x, 1060, end, static_cast<int>(x.size())), 0)
                << "fade " << fadeLength;
            EXPECT_FALSE(d.isFading());
        }
        std::printf("block %4d: above 3 kHz %6.1f dB over one block, %6.1f dB over 960 samples\n",
                    blockLength, level[0], level[1]);
        EXPECT_LT(level[1], -60.0);
        if (blockLength == 64)
        {
            EXPECT_GT(level[0], level[1] + 30.0)
                << "the measure does not tell a one-block crossfade from a fade";
        }
    }
}

// A change that arrives halfway through a fade waits for its end and fades on from the delay it reached: the
// second fade starts on that delay alone (no jump), at the sample the first one ended, whatever the blocks.
TEST(DelayFade, ChangeDuringAFadeWaitsForItAndFadesOnFromThere)
{
    const std::vector<float> x = softSine(24000, 200.0, kRate, 2400);
    for (int blockLength : {32, 37, 200})
    {
        SCOPED_TRACE(blockLength);
        Delay<float> d = makeDelay(1000, 960, blockLength);
        const Stream run = runThrough(d, x, blockLength, {{12000, 1060}, {12480, 900}});
        const int first = run.taken.at(0);
        ASSERT_LT(run.taken.at(1), first + 960);
        const int second = first + 960;
        EXPECT_EQ(countOffDelay(run, x, 1060, second, second + 1), 0);
        EXPECT_NE(run.out[static_cast<size_t>(second + 959)], x[static_cast<size_t>(second + 959 - 900)]);
        EXPECT_EQ(countOffDelay(run, x, 900, second + 960, static_cast<int>(x.size())), 0);
        EXPECT_LT(clickLevel(run.out, kRate, first - 2048, second + 960 + 2048), -60.0);
    }
}

// Each fade gain follows from its place in the fade alone, so a stream cut into any blocks (with the changes
// at the same samples) comes out the same, bit for bit.
TEST(DelayFade, AnyCutIntoBlocksGivesTheSameSamples)
{
    std::vector<float> x(6000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(i % 97) - 48.0f;
    // The second change waits for the first fade (samples 0 to 1500).
    const std::vector<Change> changes = {{0, 300}, {1000, 50}, {3000, 51}};
    std::vector<std::vector<float>> outs;
    for (int blockLength : {1000, 1, 8, 40, 125})
    {
        Delay<float> d = makeDelay(100, 1500, blockLength);
        outs.push_back(runThrough(d, x, blockLength, changes).out);
    }
    for (size_t k = 1; k < outs.size(); ++k)
        EXPECT_EQ(outs[k], outs[0]) << k;
}

// A fade length set back to 0 gives the one-block crossfade again, bit for bit as a line that never faded.
TEST(DelayFade, FadeLengthZeroKeepsTheOneBlockCrossfade)
{
    const std::vector<float> x = softSine(8000, 200.0, kRate, 100);
    Delay<float> plain = makeDelay(100, 0, 100);
    Delay<float> faded = makeDelay(100, 500, 100);
    Signal<float> block(1, 100);
    Signal<float> a(1, 100), b(1, 100);
    for (int k = 0; k < 80; ++k)
    {
        if (k == 10)
        {
            plain.setDelay(160);
            faded.setDelay(160);
        }
        if (k == 20)
            faded.setFadeLength(0);
        if (k == 40)
        {
            plain.setDelay(20);
            faded.setDelay(20);
        }
        std::copy(x.begin() + 100 * k, x.begin() + 100 * (k + 1), block[0]);
        plain.process(block, a);
        faded.process(block, b);
        if (k >= 20)
        {
            ASSERT_EQ(std::vector<float>(a[0], a[0] + 100), std::vector<float>(b[0], b[0] + 100)) << k;
        }
    }
}

// A new maximum or a reset applies the target at once and drops a running fade: the line then runs as a fresh
// one at the target delay.
TEST(DelayFade, NewMaximumOrResetDropsTheFade)
{
    const std::vector<float> x = softSine(4000, 200.0, kRate, 100);
    for (bool reset : {true, false})
    {
        SCOPED_TRACE(reset ? "reset" : "new maximum");
        Delay<float> d = makeDelay(100, 960, 64);
        runThrough(d, std::vector<float>(x.begin(), x.begin() + 512), 64, {{0, 300}});
        ASSERT_TRUE(d.isFading());
        Delay<float> fresh = makeDelay(300, 960, 64);
        if (reset)
            d.reset();
        else
        {
            d.setMaxDelay(4000);
            fresh.setMaxDelay(4000);
        }
        EXPECT_FALSE(d.isFading());
        const std::vector<float> rest(x.begin() + 512, x.end());
        EXPECT_EQ(runThrough(d, rest, 64, {}).out, runThrough(fresh, rest, 64, {}).out);
    }
}

} // namespace
} // namespace kelm::audio

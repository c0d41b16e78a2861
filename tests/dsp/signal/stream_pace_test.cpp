// Whether a stream runs ahead of real time, told from block starts and ends on a simulated clock: hosts that
// play (one block per period, a period cut into blocks run back to back, late callbacks) stay paced; hosts
// that render faster than real time are caught within about the threshold's worth of audio and let go again
// once they pace their blocks; the processor's own slow blocks do not count as the host's pace.
#include "dsp/signal/stream_pace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelm::audio::test
{
namespace
{

using Clock = StreamPace::Clock;
constexpr double rate = 48000.0;

// A host on a simulated clock: blocks of `block` samples, `perPeriod` of them back to back (each taking
// `busy` seconds of the processor's time) at the start of every period of perPeriod x block samples, played
// at `speed` times real time, every `lateEvery`-th period `late` seconds late.
struct Host
{
    int block = 512;
    int perPeriod = 1;
    double speed = 1.0;
    double busy = 0.0005;
    int lateEvery = 0;
    double late = 0.0;
};

// Runs `seconds` of audio through the pace; the fraction of blocks it called ahead, and the first block that
// was (-1: none).
struct Verdict
{
    double aheadShare = 0.0;
    int firstAhead = -1;
};

Verdict run(StreamPace& pace, const Host& host, double seconds, Clock::time_point& now)
{
    const int periods = static_cast<int>(seconds * rate / (host.block * host.perPeriod));
    const double period = host.block * host.perPeriod / rate / host.speed;
    const Clock::time_point start = now;
    int ahead = 0;
    int blocks = 0;
    Verdict verdict;
    for (int p = 0; p < periods; ++p)
    {
        now = std::max(now, start + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(p * period)));
        if (host.lateEvery > 0 && p % host.lateEvery == host.lateEvery - 1)
            now += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(host.late));
        for (int b = 0; b < host.perPeriod; ++b, ++blocks)
        {
            if (pace.begin(host.block, now))
            {
                ++ahead;
                if (verdict.firstAhead < 0)
                    verdict.firstAhead = blocks;
            }
            now += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(host.busy));
            pace.end(now);
        }
    }
    verdict.aheadShare = blocks > 0 ? static_cast<double>(ahead) / blocks : 0.0;
    return verdict;
}

struct Case
{
    const char* name;
    Host host;
    bool ahead;
};

TEST(StreamPace, PlayingHostsStayPacedRenderingHostsAreCaught)
{
    const Case cases[] = {
        {"one block per period", {512, 1, 1.0}, false},
        {"64-sample blocks, 32 to a period of 2048", {64, 32, 1.0}, false},
        {"a period of 4096 in blocks of 512", {512, 8, 1.0}, false},
        {"every tenth callback 30 ms late", {256, 1, 1.0, 0.0005, 10, 0.03}, false},
        {"1.1x real time", {512, 1, 1.1}, false},
        {"2x real time", {512, 1, 2.0}, true},
        {"3x real time", {512, 1, 3.0}, true},
        {"4x real time", {512, 1, 4.0}, true},
        {"unpaced", {512, 1, 1000.0, 0.0002}, true},
        {"unpaced 64-sample blocks", {64, 1, 1000.0, 0.00005}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StreamPace pace;
        pace.restart(rate, c.host.block);
        Clock::time_point now{};
        const Verdict verdict = run(pace, c.host, 10.0, now);
        if (c.ahead)
        {
            // Caught within the threshold's worth of audio (plus what the lead needs at this speed), and held.
            const double threshold = StreamPace::marginSeconds + 2.0 * c.host.block / rate;
            const double caughtAfter = verdict.firstAhead * c.host.block / rate;
            EXPECT_GE(verdict.firstAhead, 0);
            EXPECT_LT(caughtAfter, 3.0 * threshold * c.host.speed / (c.host.speed - 1.0));
            EXPECT_GT(verdict.aheadShare, 0.9);
        }
        else
            EXPECT_EQ(verdict.firstAhead, -1) << "lead " << pace.getLead();
    }
}

TEST(StreamPace, TheProcessorsOwnSlowBlocksAreNotTheHostsPace)
{
    // An unpaced host whose every fifth block the processor spends 200 ms in (a rebuild on its thread).
    StreamPace pace;
    pace.restart(rate, 512);
    Clock::time_point now{};
    int paced = 0;
    for (int b = 0; b < 400; ++b)
    {
        const bool ahead = pace.begin(512, now);
        if (b > 40 && !ahead)
            ++paced;
        now += std::chrono::microseconds(b % 5 == 4 ? 200000 : 200);
        pace.end(now);
    }
    EXPECT_EQ(paced, 0);

    // Every block of an unpaced host takes the processor a little less than its duration, building changes
    // (a ramp drawn on a parameter, offline): told as its own work, that time is not the host's either.
    pace.restart(rate, 512);
    paced = 0;
    for (int b = 0; b < 400; ++b)
    {
        const bool ahead = pace.begin(512, now);
        if (b > 40 && !ahead)
            ++paced;
        now += std::chrono::microseconds(b < 40 ? 200 : 10000);
        pace.end(now, b >= 40);
    }
    EXPECT_EQ(paced, 0);
}

// A playing host that falls behind (its callback stalls) and then catches up with blocks back to back, until
// it is on its period's grid again: it owes what it did not hand over, and paying that back is no export.
// Stalls of 150 and 300 ms, once every few seconds, at blocks of 128 and 512; and an export right after such
// a stall is still caught.
TEST(StreamPace, ACatchUpAfterAStallIsNotAnExport)
{
    for (const int block : {128, 512})
        for (const double stall : {0.15, 0.3})
        {
            SCOPED_TRACE(std::to_string(block) + " samples, stall " + std::to_string(stall) + " s");
            StreamPace pace;
            pace.restart(rate, block);
            Clock::time_point now{};
            Host host{block, 1, 1.0};
            host.lateEvery = static_cast<int>(3.0 * rate / block);
            host.late = stall;
            const Verdict playing = run(pace, host, 10.0, now);
            EXPECT_EQ(playing.firstAhead, -1) << "lead " << pace.getLead();

            // The next stall, then an unpaced render from where the host stands.
            now += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(stall));
            const Verdict rendering = run(pace, {block, 1, 1000.0, 0.0002}, 5.0, now);
            EXPECT_GE(rendering.firstAhead, 0);
            EXPECT_GT(rendering.aheadShare, 0.9);
        }
}

// Once taken for an export, a host whose every block the processor spends building on the calling thread
// (the offline path under continuous automation) is still seen at its own pace: a playing host is let go
// within a second of playing, a rendering one is held.
TEST(StreamPace, BlocksTheProcessorBuiltInStillShowTheHostsPace)
{
    for (const double speed : {1.0, 1000.0})
    {
        SCOPED_TRACE(speed);
        StreamPace pace;
        pace.restart(rate, 512);
        Clock::time_point now{};
        ASSERT_GT(run(pace, {512, 1, 1000.0, 0.0002}, 2.0, now).aheadShare, 0.9);
        ASSERT_TRUE(pace.isAhead());
        // Every block takes 70 % of its duration (a playing host sleeps the rest of its period away).
        const double busy = 0.7 * 512 / rate;
        const double period = 512 / rate / speed;
        int ahead = 0;
        const int blocks = static_cast<int>(3.0 * rate / 512);
        for (int b = 0; b < blocks; ++b)
        {
            const Clock::time_point start = now;
            if (pace.begin(512, now) && b > static_cast<int>(rate / 512))
                ++ahead;
            now += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(busy));
            pace.end(now, true);
            now = std::max(now, start + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(period)));
        }
        if (speed > 1.0)
            EXPECT_TRUE(pace.isAhead());
        else
            EXPECT_EQ(ahead, 0) << "lead " << pace.getLead();
    }
}

TEST(StreamPace, BackToPacedAfterARenderAndAfterARestart)
{
    StreamPace pace;
    pace.restart(rate, 512);
    Clock::time_point now{};
    ASSERT_GT(run(pace, {512, 1, 1000.0, 0.0002}, 30.0, now).aheadShare, 0.9);
    // The host plays again, without a pause: paced within a second of playing.
    const Verdict playing = run(pace, {512, 1, 1.0}, 3.0, now);
    EXPECT_LT(playing.aheadShare, 1.0 / 3.0);
    EXPECT_FALSE(pace.isAhead());

    ASSERT_GT(run(pace, {512, 1, 1000.0, 0.0002}, 5.0, now).aheadShare, 0.5);
    pace.restart(rate, 512);
    EXPECT_FALSE(pace.isAhead());
    EXPECT_FALSE(pace.begin(512, now));
}

} // namespace
} // namespace kelm::audio::test

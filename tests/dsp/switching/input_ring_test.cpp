// Tests of InputRing: which positions the writer and the reader can still read, silence before the stream,
// the reader's hold that makes the writer skip instead of overwriting, the shape's limits, clear, and a
// reader on another thread that never gets samples the writer replaced under it.
#include "dsp/switching/input_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ostream>
#include <random>
#include <thread>
#include <vector>

namespace kelm::audio::test
{
namespace
{

// Every sample carries its position (and its channel), so a sample from the wrong place shows; positions
// before the stream are silence. Wraps far beyond any ring's capacity to stay exact in float.
float sampleAt(int channel, int64_t position)
{
    if (position < 0)
        return 0.0f;
    return static_cast<float>(position % (1 << 20) + 1) + 2000000.0f * static_cast<float>(channel);
}

void appendStream(InputRing& ring, int n)
{
    std::vector<std::vector<float>> samples(static_cast<std::size_t>(ring.getNumChannels()),
                                            std::vector<float>(static_cast<std::size_t>(std::max(n, 0))));
    std::vector<const float*> channels;
    const int64_t from = ring.getWrittenByWriter();
    for (int k = 0; k < ring.getNumChannels(); ++k)
    {
        for (int i = 0; i < n; ++i)
            samples[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] = sampleAt(k, from + i);
        channels.push_back(samples[static_cast<std::size_t>(k)].data());
    }
    ring.append(channels.data(), n);
}

enum class Side
{
    reader,
    writer
};

enum class Outcome
{
    refused,
    stream, // the stream's samples at those positions
    wrong   // accepted, but other samples
};

std::ostream& operator<<(std::ostream& out, Outcome outcome)
{
    return out << (outcome == Outcome::refused ? "refused" : outcome == Outcome::stream ? "stream" : "wrong");
}

Outcome readStream(InputRing& ring, int64_t from, int n, Side side)
{
    // Filled with a value no position carries, so a sample the read leaves out shows as well.
    std::vector<std::vector<float>> samples(static_cast<std::size_t>(ring.getNumChannels()),
                                            std::vector<float>(static_cast<std::size_t>(n), -7.0f));
    std::vector<float*> channels;
    for (auto& channel : samples)
        channels.push_back(channel.data());
    const bool accepted = side == Side::reader ? ring.read(from, n, channels.data())
                                               : ring.readByWriter(from, n, channels.data());
    if (!accepted)
        return Outcome::refused;
    for (int k = 0; k < ring.getNumChannels(); ++k)
        for (int i = 0; i < n; ++i)
            if (samples[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] != sampleAt(k, from + i))
                return Outcome::wrong;
    return Outcome::stream;
}

// Two channels, 16 samples, appends of up to 4.
class Ring : public ::testing::Test
{
  protected:
    void SetUp() override { ring.setShape(2, 16, 4); }
    void appendUpTo(int64_t end)
    {
        while (ring.getWrittenByWriter() < end)
            appendStream(ring, static_cast<int>(std::min<int64_t>(4, end - ring.getWrittenByWriter())));
    }
    Outcome reader(int64_t from, int n) { return readStream(ring, from, n, Side::reader); }
    Outcome writer(int64_t from, int n) { return readStream(ring, from, n, Side::writer); }
    InputRing ring;
};

struct ReachCase
{
    const char* name;
    int64_t written;
    int64_t from;
    int n;
    Outcome byReader;
    Outcome byWriter;
};

void PrintTo(const ReachCase& c, std::ostream* out)
{
    *out << c.name;
}

class RingReach : public Ring, public ::testing::WithParamInterface<ReachCase>
{
};

// The writer reads all of the last `capacity` samples; the reader stays one append further from the oldest,
// which an append in flight may be replacing. Nothing reads what is not yet written or already replaced, and
// positions before the stream are silence while position 0 is still there (or not needed).
TEST_P(RingReach, ReadsOnlyWhatTheRingStillHolds)
{
    const ReachCase c = GetParam();
    appendUpTo(c.written);
    EXPECT_EQ(ring.getWritten(), c.written);
    EXPECT_EQ(ring.getWrittenByWriter(), c.written);
    EXPECT_EQ(writer(c.from, c.n), c.byWriter);
    EXPECT_EQ(reader(c.from, c.n), c.byReader);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, RingReach,
    ::testing::Values(
        ReachCase{"newest_across_the_wrap", 30, 26, 4, Outcome::stream, Outcome::stream},
        ReachCase{"whole_capacity", 30, 14, 16, Outcome::refused, Outcome::stream},
        ReachCase{"readers_oldest", 30, 18, 12, Outcome::stream, Outcome::stream},
        ReachCase{"within_an_append_of_the_oldest", 30, 17, 4, Outcome::refused, Outcome::stream},
        ReachCase{"replaced", 30, 13, 4, Outcome::refused, Outcome::refused},
        ReachCase{"not_yet_written", 30, 28, 4, Outcome::refused, Outcome::refused},
        ReachCase{"silence_then_the_start", 3, -5, 8, Outcome::stream, Outcome::stream},
        ReachCase{"silence_of_an_empty_ring", 0, -4, 4, Outcome::stream, Outcome::stream},
        ReachCase{"silence_into_the_unwritten", 0, -1, 2, Outcome::refused, Outcome::refused},
        ReachCase{"silence_long_after", 30, -4, 4, Outcome::stream, Outcome::stream},
        ReachCase{"silence_into_the_replaced_start", 30, -2, 4, Outcome::refused, Outcome::refused}),
    [](const ::testing::TestParamInfo<ReachCase>& info) { return std::string(info.param.name); });

TEST_F(Ring, AHeldPositionMakesTheWriterSkipAndTheNextReadFail)
{
    appendUpTo(12);
    ASSERT_EQ(reader(4, 4), Outcome::stream);
    // Replacing samples up to the held position, not beyond: written.
    appendUpTo(20);
    EXPECT_EQ(writer(16, 4), Outcome::stream);
    // The next append would replace held samples: the stream moves on, but nothing is written and the
    // samples before it are no longer a stream either side can continue.
    appendStream(ring, 4);
    EXPECT_EQ(ring.getWritten(), 24);
    EXPECT_EQ(writer(20, 4), Outcome::refused);
    EXPECT_EQ(writer(16, 4), Outcome::refused);
    // Positions the reader could otherwise reach (written before the skip, an append clear of the oldest).
    EXPECT_EQ(reader(16, 4), Outcome::refused);

    // That read holds 16: the writer writes again, and the reader continues from the new samples.
    appendStream(ring, 4);
    EXPECT_EQ(writer(24, 4), Outcome::stream);
    EXPECT_EQ(reader(24, 4), Outcome::stream);

    // Released, the writer keeps the whole capacity.
    ring.release();
    appendUpTo(100);
    EXPECT_EQ(writer(84, 16), Outcome::stream);
}

TEST_F(Ring, AHeldPositionBeforeTheStreamHoldsItsStart)
{
    ASSERT_EQ(reader(-3, 4), Outcome::refused);
    appendUpTo(16);
    EXPECT_EQ(writer(0, 16), Outcome::stream);
    appendStream(ring, 4);
    EXPECT_EQ(writer(16, 4), Outcome::refused);
}

TEST_F(Ring, AnAppendLongerThanAllowedIsSkipped)
{
    appendUpTo(8);
    appendStream(ring, 5);
    EXPECT_EQ(ring.getWritten(), 13);
    EXPECT_EQ(writer(8, 5), Outcome::refused);
    appendStream(ring, 4);
    EXPECT_EQ(writer(13, 4), Outcome::stream);
    EXPECT_EQ(reader(13, 4), Outcome::stream);
}

TEST_F(Ring, ClearStartsTheStreamAgainWithoutHoldOrSkip)
{
    appendUpTo(30);
    ASSERT_EQ(reader(20, 4), Outcome::stream);
    appendUpTo(42);
    ASSERT_EQ(writer(38, 4), Outcome::refused); // skipped under the hold

    ring.clear();
    EXPECT_EQ(ring.getWritten(), 0);
    EXPECT_EQ(writer(0, 1), Outcome::refused);
    EXPECT_EQ(writer(-3, 3), Outcome::stream);
    // Neither the old hold nor the old skip stays: the new stream fills the whole capacity.
    appendUpTo(40);
    EXPECT_EQ(writer(24, 16), Outcome::stream);
    EXPECT_EQ(reader(28, 12), Outcome::stream);
}

TEST(InputRingShape, LimitsAreClamped)
{
    struct Case
    {
        int channels, capacity, maxAppend;
        int expectedChannels, expectedCapacity, expectedMaxAppend;
    };
    for (const Case& c :
         {Case{2, 16, 4, 2, 16, 4}, Case{1, 0, 3, 1, 1, 1}, Case{-2, 8, 0, 0, 8, 1}, Case{3, 8, 20, 3, 8, 8}})
    {
        SCOPED_TRACE(::testing::Message() << c.channels << " x " << c.capacity << " by " << c.maxAppend);
        InputRing ring;
        ring.setShape(c.channels, c.capacity, c.maxAppend);
        EXPECT_EQ(ring.getNumChannels(), c.expectedChannels);
        EXPECT_EQ(ring.getCapacity(), c.expectedCapacity);
        EXPECT_EQ(ring.getMaxAppend(), c.expectedMaxAppend);
        EXPECT_EQ(ring.getWritten(), 0);
        // An append of the largest allowed length is written.
        appendStream(ring, ring.getMaxAppend());
        EXPECT_EQ(readStream(ring, 0, ring.getMaxAppend(), Side::writer), Outcome::stream);
    }
}

// A writer on another thread appends as fast as it can while the reader reads near its end: every read that
// reports success holds the stream's samples, however the two interleave.
TEST(InputRingThreads, AReaderNeverGetsReplacedSamples)
{
    InputRing ring;
    ring.setShape(2, 64, 8);
    constexpr int wantedReads = 20000;
    std::atomic<int> reads{0};
    std::atomic<bool> writing{true};
    std::thread writer(
        [&]
        {
            std::mt19937 random(3);
            std::uniform_int_distribution<int> length(1, 8);
            // Until the reader has read enough while it ran (bounded in case the reader never gets a turn).
            while (reads.load() < wantedReads && ring.getWrittenByWriter() < 50'000'000)
                appendStream(ring, length(random));
            writing.store(false);
        });
    std::mt19937 random(5);
    std::uniform_int_distribution<int> length(1, 24);
    std::uniform_int_distribution<int> age(0, 48);
    int accepted = 0;
    int wrong = 0;
    while (writing.load())
    {
        const int n = length(random);
        const Outcome outcome = readStream(ring, ring.getWritten() - n - age(random), n, Side::reader);
        accepted += outcome != Outcome::refused ? 1 : 0;
        wrong += outcome == Outcome::wrong ? 1 : 0;
        reads.fetch_add(1);
    }
    writer.join();
    EXPECT_EQ(wrong, 0) << "of " << accepted << " accepted reads";
}

} // namespace
} // namespace kelm::audio::test

/*
 * Writes state chunks from a FakeDsp and reads complete, hand-built and truncated ones into a
 * fresh one. Each read collects everything it may touch in a ReadOutcome: the result, the
 * parameters, the notification count and the name. A bad header is refused before anything
 * changes, whereas an unknown index refuses the chunk only after the pairs before it have been
 * applied, and then no update, notification or name follows. Data that ends early after the header
 * is still accepted, with whatever could be read.
 */
#include "chunk_builder.h"
#include "fake_dsp.h"

#include "plugin/state_chunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

using kelm::plugin::readStateChunk;
using kelm::plugin::writeStateChunk;

namespace
{

const juce::int32 kCode = kelm::plugin::fourCharacterCode("KQSR");

// The identity order: position i holds parameter i, so chunks written here list the parameters by
// ascending index.
juce::Array<int> hostOrder()
{
    juce::Array<int> indices;
    for (int i = 0; i < FakeDsp::kCount; ++i)
        indices.add(i);
    return indices;
}

juce::MemoryBlock writeChunk(FakeDsp& dsp, const juce::String& name)
{
    juce::MemoryBlock block;
    // The false makes the stream replace the block's content instead of appending to it.
    juce::MemoryOutputStream out(block, false);
    EXPECT_TRUE(writeStateChunk(out, kCode, 0x10602, dsp, hostOrder(), name));
    // The stream allocates ahead of what it writes; flush trims the block to the bytes written,
    // which the size and byte comparisons depend on.
    out.flush();
    return block;
}

// The outcome of reading one chunk into a processor whose parameters all sit at their defaults.
struct ReadOutcome
{
    bool accepted;
    FakeDsp dsp;
    int notifications = 0;
    juce::String name = "Before";
};

void read(const juce::MemoryBlock& block, ReadOutcome& outcome)
{
    // The false means the stream reads the caller's block in place without copying, so the block
    // has to outlive the stream, as it does here.
    juce::MemoryInputStream in(block, false);
    outcome.accepted = readStateChunk(
        in, kCode, outcome.dsp, [&] { ++outcome.notifications; }, outcome.name);
}

} // namespace

TEST(StateChunk, WritesTheDefaultSettingByteForByte)
{
    FakeDsp dsp;
    const auto block = writeChunk(dsp, "Default hall");
    // A 16-byte header, 26 pairs of 8 bytes (208), an 8-byte marker, the 12 letters of the name
    // and its zero byte: 16 + 208 + 8 + 13 = 245.
    EXPECT_EQ(block.getSize(), 245u);
    EXPECT_EQ(block, fromHex(kDefaultHallChunk));
}

TEST(StateChunk, ReadsItsOwnChunkBackExactly)
{
    // The fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    FakeDsp source;
    for (int i = 0; i < FakeDsp::kCount; ++i)
    {
        float lo, hi;
        // Drawing inside each parameter's own range keeps clamping from altering a value, which
        // would break the exact comparison.
        source.getParameterRange(i, lo, hi);
        source.setParameter(i, std::uniform_real_distribution<float>(lo, hi)(random), false);
    }
    ReadOutcome outcome;
    read(writeChunk(source, juce::String::fromUTF8("Halle \xc3\xbc")), outcome);
    EXPECT_TRUE(outcome.accepted);
    // Compares bit patterns, so even a difference in the last bit of one float fails.
    EXPECT_EQ(0, std::memcmp(source.values.data(), outcome.dsp.values.data(), sizeof(source.values)));
    // A single update covers all the pairs, not one update per parameter.
    EXPECT_EQ(outcome.dsp.updates, 1);
    EXPECT_EQ(outcome.notifications, 1);
    EXPECT_EQ(outcome.name, juce::String::fromUTF8("Halle \xc3\xbc"));
}

TEST(StateChunk, RefusedChunksChangeNothing)
{
    const auto full = fromHex(kDefaultHallChunk);
    // One byte short of the 16-byte header.
    juce::MemoryBlock fifteen(full.getData(), 15);
    // Apart from the code this chunk is well formed, and its pair would show up in setCalls if the
    // reader went past the header.
    auto foreignCode =
        ChunkBuilder().header(1, kelm::plugin::fourCharacterCode("ABCD")).pair(0, 5.0f).block();
    auto foreignMagic = ChunkBuilder().header(1, kCode, 0x10602, 0x12345678).pair(0, 5.0f).block();
    for (const auto* block : {&fifteen, &foreignCode, &foreignMagic})
    {
        ReadOutcome outcome;
        read(*block, outcome);
        EXPECT_FALSE(outcome.accepted);
        EXPECT_EQ(outcome.dsp.setCalls, 0);
        EXPECT_EQ(outcome.dsp.updates, 0);
        EXPECT_EQ(outcome.notifications, 0);
        EXPECT_EQ(outcome.name, "Before");
    }
}

TEST(StateChunk, ReaderEdgeCases)
{
    const FakeDsp defaults;
    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        bool accepted;
        std::vector<std::pair<int, float>> changed; // every other parameter keeps its default
        juce::String name;
        int notifications;
    };
    // The count 1 << 29 is chosen for its size: at 8 bytes a pair it needs 2^32 bytes, which wraps
    // to 0 in 32 bits, so a check multiplying that way would let it through. Index 26 is the first
    // unknown one, as the valid ones are 0 to 25. A negative count leaves the reader at the
    // trailer position, where it finds the pair's bytes instead of the marker and so keeps the old
    // name.
    const std::vector<Case> cases = {
        {"version 0 reads alike",
         ChunkBuilder().header(1, kCode, 0).pair(2, 3.0f).block(),
         true,
         {{2, 3.0f}},
         "Before",
         1},
        {"version INT_MAX reads alike",
         ChunkBuilder().header(1, kCode, 2147483647).pair(2, 3.0f).block(),
         true,
         {{2, 3.0f}},
         "Before",
         1},
        {"no pairs, nothing else", ChunkBuilder().header(0).block(), true, {}, "Before", 1},
        {"three of 26 named",
         ChunkBuilder().header(3).pair(2, 3.0f).pair(5, 5000.0f).pair(7, 50.0f).block(),
         true,
         {{2, 3.0f}, {5, 5000.0f}, {7, 50.0f}},
         "Before",
         1},
        {"a later pair overrides",
         ChunkBuilder().header(2).pair(2, 3.0f).pair(2, 4.0f).block(),
         true,
         {{2, 4.0f}},
         "Before",
         1},
        {"values are clamped by the processor",
         ChunkBuilder().header(1).pair(0, 1000.0f).block(),
         true,
         {{0, 18.0f}},
         "Before",
         1},
        {"non-finite values are not applied",
         ChunkBuilder().header(2).pair(0, std::numeric_limits<float>::quiet_NaN()).pair(1, INFINITY).block(),
         true,
         {},
         "Before",
         1},
        {"unknown index in the second pair",
         ChunkBuilder().header(2).pair(2, 3.0f).pair(26, 1.0f).marker().name("Lost").block(),
         false,
         {{2, 3.0f}},
         "Before",
         0},
        {"negative index", ChunkBuilder().header(1).pair(-1, 1.0f).block(), false, {}, "Before", 0},
        // The index is checked before the value: a value that would be skipped does not hide an unknown one.
        {"unknown index with a NaN value",
         ChunkBuilder().header(2).pair(2, 3.0f).pair(26, std::numeric_limits<float>::quiet_NaN()).block(),
         false,
         {{2, 3.0f}},
         "Before",
         0},
        {"negative index with an infinite value",
         ChunkBuilder().header(1).pair(-7, -INFINITY).block(),
         false,
         {},
         "Before",
         0},
        // A count the data cannot hold: no pair, no loop over the count; the trailer is looked for right
        // after the count.
        {"count beyond the data",
         ChunkBuilder().header(1 << 29).pair(2, 3.0f).marker().name("Big").block(),
         true,
         {},
         "Before",
         1},
        {"count beyond the data, trailer after it",
         ChunkBuilder().header(1 << 29).marker().name("Big").block(),
         true,
         {},
         "Big",
         1},
        {"count INT_MAX",
         ChunkBuilder().header(std::numeric_limits<juce::int32>::max()).pair(2, 3.0f).block(),
         true,
         {},
         "Before",
         1},
        {"negative count reads no pair",
         ChunkBuilder().header(-5).pair(2, 3.0f).marker().name("N").block(),
         true,
         {},
         "Before",
         1},
        {"20 bytes with n = 2: the first pair is cut short",
         ChunkBuilder().header(2).bytes({2, 0, 0, 0}).block(),
         true,
         {},
         "Before",
         1},
        {"a cut-off pair ends the pairs",
         ChunkBuilder().header(2).pair(2, 3.0f).bytes({5, 0, 0, 0, 0}).block(),
         true,
         {{2, 3.0f}},
         "Before",
         1},
        {"not the marker after the pairs",
         ChunkBuilder().header(0).bytes({1, 2, 3, 4, 5, 6, 7, 8, 'X', 0}).block(),
         true,
         {},
         "Before",
         1},
        {"marker and a zero byte: empty name",
         ChunkBuilder().header(0).marker().name("").block(),
         true,
         {},
         "",
         1},
        {"marker and a name without its zero",
         ChunkBuilder().header(0).marker().bytes({'A', 'b'}).block(),
         true,
         {},
         "Ab",
         1},
        {"marker alone is not read", ChunkBuilder().header(0).marker().block(), true, {}, "Before", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new outcome for each case, so parameters and counters left by one chunk cannot hide a
        // failure in the next.
        ReadOutcome outcome;
        read(c.block, outcome);
        EXPECT_EQ(outcome.accepted, c.accepted);
        // Starts from the defaults and overlays the listed changes, so a parameter that was
        // altered without being listed also fails.
        auto expected = defaults.values;
        for (const auto& [index, value] : c.changed)
            expected[static_cast<size_t>(index)] = value;
        EXPECT_EQ(outcome.dsp.values, expected);
        // An accepted chunk causes one update even if it applied no pair; a refused one causes
        // none, even if earlier pairs already went in.
        EXPECT_EQ(outcome.dsp.updates, c.accepted ? 1 : 0);
        EXPECT_EQ(outcome.notifications, c.notifications);
        EXPECT_EQ(outcome.name, c.name);
    }
}

TEST(StateChunk, TruncatedDefaultChunks)
{
    // 224 bytes end right after the pairs; 232 hold the marker without even the name's zero byte; the marker
    // and one zero byte (233) give the empty name; a name cut short is read up to the end.
    const auto full = fromHex(kDefaultHallChunk);
    auto markerAndZero = juce::MemoryBlock(full.getData(), 233);
    // Overwrites the first letter of the name, so the trailer holds the marker and an empty,
    // properly ended name.
    markerAndZero[232] = 0;
    // The last length is 232 bytes up to the name plus 5 letters, hence "Defau".
    const std::vector<std::pair<juce::MemoryBlock, juce::String>> cases = {
        {juce::MemoryBlock(full.getData(), 224), "Before"},
        {juce::MemoryBlock(full.getData(), 232), "Before"},
        {markerAndZero, ""},
        {juce::MemoryBlock(full.getData(), 237), "Defau"}};
    for (const auto& [block, name] : cases)
    {
        SCOPED_TRACE(block.getSize());
        ReadOutcome outcome;
        read(block, outcome);
        EXPECT_TRUE(outcome.accepted);
        EXPECT_EQ(outcome.name, name);
        // Even the shortest block, 224 bytes, holds all the pairs: (224 - 16) / 8 = 26. The cuts
        // therefore affect only the name.
        EXPECT_EQ(outcome.dsp.setCalls, 26);
    }
}

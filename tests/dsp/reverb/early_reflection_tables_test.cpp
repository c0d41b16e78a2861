/*
 * Pins down the constant early reflection data, one flat array of taps divided among models by a
 * start index and a count. The first test walks the models in order with a running total, which
 * ties each start index to the sizes before it and the final sum to the array's length. The others
 * check value ranges and delay order, the empty result for a bad model index, and a hash that
 * covers the taps the spot checks skip.
 */
#include "dsp/reverb/early_reflection_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

using namespace kelm::audio;

namespace
{

struct ModelRow
{
    const char* name;
    int numTaps;
    int firstEntry;
    EarlyReflectionTap firstTap;
};

// Names, sizes and first taps of the eleven models, in ERType order.
const ModelRow expectedModels[] = {
    {"Room 1", 12, 0, {3.0f, 0.0f, 0.9f, 1.0f}},
    {"Room 2", 14, 12, {3.0f, -3.0f, 1.0f, 1.0f}},
    {"Hall 1", 7, 26, {5.0f, 0.0f, 1.0f, 2.5f}},
    {"Hall 2", 6, 33, {5.0f, 0.0f, 0.9f, 2.5f}},
    {"Chamber", 8, 39, {2.5f, -3.0f, 0.9f, 1.5f}},
    {"Mono plate", 11, 47, {0.0f, 3.0f, 0.0f, 4.0f}},
    {"Stereo plate", 11, 58, {0.0f, 6.0f, 1.0f, 4.0f}},
    {"Outdoor", 8, 69, {3.0f, -6.0f, 0.3f, 2.0f}},
    {"Digital 1 (short)", 12, 77, {2.5f, -15.0f, 1.0f, 2.5f}},
    {"Digital 2 (long)", 20, 89, {2.5f, -15.0f, 1.0f, 2.5f}},
    {"Tiles", 12, 109, {5.0f, 3.0f, 1.0f, 3.0f}},
};

// Exact comparison suits these floats: table and expectation are constants, not computed results.
// A mismatch doesn't stop the test, so one run reports every differing field.
void expectTap(const EarlyReflectionTap& actual, const EarlyReflectionTap& expected)
{
    EXPECT_EQ(actual.delayMs, expected.delayMs);
    EXPECT_EQ(actual.levelDb, expected.levelDb);
    EXPECT_EQ(actual.focus, expected.focus);
    EXPECT_EQ(actual.burstScale, expected.burstScale);
}

} // namespace

TEST(EarlyReflectionTables, ModelsHaveTheirNamesSizesAndFirstTaps)
{
    int total = 0;
    for (int m = 0; m < numEarlyReflectionModels; ++m)
    {
        SCOPED_TRACE(m);
        // Row m describes model m, so both arrays need the same order and count.
        const ModelRow& row = expectedModels[m];
        EXPECT_EQ(std::string(earlyReflectionModels[m].name), row.name);
        EXPECT_EQ(earlyReflectionModels[m].numTaps, row.numTaps);
        // No gap or overlap between models: "Hall 1" must start at 12 + 14 = 26.
        EXPECT_EQ(earlyReflectionModels[m].firstEntry, total);
        EXPECT_EQ(earlyReflectionModels[m].firstEntry, row.firstEntry);
        auto taps = earlyReflectionModelTaps(m);
        // Stops here on a wrong size, before taps[0] is read.
        ASSERT_EQ(static_cast<int>(taps.size()), row.numTaps);
        // The returned range must view the shared table itself, not a copy.
        EXPECT_EQ(taps.data(), earlyReflectionTables + row.firstEntry);
        expectTap(taps[0], row.firstTap);
        total += row.numTaps;
    }
    EXPECT_EQ(total, numEarlyReflectionTaps);
    // The last tap of the block is the last tap of "Tiles".
    expectTap(earlyReflectionTables[numEarlyReflectionTaps - 1], {60.0f, -9.0f, -1.0f, 4.4f});
}

TEST(EarlyReflectionTables, DelaysRiseWithinEveryModelAndValuesStayInRange)
{
    for (int m = 0; m < numEarlyReflectionModels; ++m)
    {
        auto taps = earlyReflectionModelTaps(m);
        for (size_t k = 0; k < taps.size(); ++k)
        {
            SCOPED_TRACE(testing::Message() << "model " << m << " tap " << k);
            if (k > 0)
            {
                // Strictly rising, so two taps of one model can't share a delay.
                EXPECT_GT(taps[k].delayMs, taps[k - 1].delayMs);
            }
            // Zero is allowed because "Mono plate" starts at 0 ms.
            EXPECT_GE(taps[k].delayMs, 0.0f);
            EXPECT_GE(taps[k].focus, -1.0f);
            EXPECT_LE(taps[k].focus, 1.0f);
            EXPECT_GT(taps[k].burstScale, 0.0f);
        }
    }
}

TEST(EarlyReflectionTables, OutOfRangeModelHasNoTaps)
{
    // -1 and the model count are the nearest indices outside the valid range.
    EXPECT_TRUE(earlyReflectionModelTaps(-1).empty());
    EXPECT_TRUE(earlyReflectionModelTaps(numEarlyReflectionModels).empty());
}

// FNV-1a over the bit patterns of all 484 values, in record order. The expected value was computed from the
// published decimals rounded to float; any changed, moved or lost value changes it.
TEST(EarlyReflectionTables, ChecksumOfAllValues)
{
    // Rules out padding and a fifth field, which the loop below would leave unhashed: 121 taps x 4
    // floats = 484 values.
    static_assert(sizeof(earlyReflectionTables) == numEarlyReflectionTaps * 4 * sizeof(float));
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const EarlyReflectionTap& tap : earlyReflectionTables)
        for (float value : {tap.delayMs, tap.levelDb, tap.focus, tap.burstScale})
        {
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            for (int b = 0; b < 4; ++b)
            {
                // Shifting takes the low byte first whatever the machine's byte order; 1.0f
                // (0x3f800000) feeds 00, 00, 80, 3f.
                hash ^= (bits >> (8 * b)) & 0xffu;
                hash *= 0x100000001b3ull;
            }
        }
    EXPECT_EQ(hash, 0x1d0d6c88b112b310ull);
}

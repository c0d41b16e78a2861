/*
 * Holds the parameter table to a second copy written out by hand: one loop compares name, range
 * and default row by row at the same index, then three enumerators are pinned to their numbers.
 * Changing a row, a default or the order of the table therefore fails here until the copy is
 * changed with it.
 */
#include "dsp/reverb/reverberation_parameters.h"

#include <gtest/gtest.h>

#include <string>

namespace kelm::audio
{

TEST(ReverbParametersTest, NamesRangesAndDefaultsInIndexOrder)
{
    struct Row
    {
        const char* name;
        float minimum, maximum, defaultValue;
    };
    const Row rows[] = {
        {"DryLevel", -48, 18, 0},
        {"ReverbLevel", -48, 18, -15},
        {"ReverbTime", 0.1f, 32, 2},
        {"LowBoost", 20, 200, 100},
        {"CrossOverFreq", 50, 20000, 250},
        {"CutOffFreq", 1000, 20000, 12000},
        {"PreDelay", 0, 500, 0},
        {"RoomSize", 0, 100, 30},
        {"StereoSpread", 0, 100, 100},
        {"ModulationRate", 0.1f, 5, 1},
        {"ModulationDepth", 0, 100, 20},
        {"ERLevel", -48, 18, 0},
        {"ERType", 0, 10, 2},
        {"PostHPCutOff", 1, 5000, 10},
        {"PostHPSlope", 3, 24, 24},
        {"PostLSCutOff", 20, 20000, 200},
        {"PostLSGain", -12, 12, 0},
        {"PostLSSlope", 3, 24, 12},
        {"PostHSCutOff", 20, 20000, 2000},
        {"PostHSGain", -12, 12, 0},
        {"PostHSSlope", 3, 24, 12},
        {"PostLPCutOff", 200, 25000, 8000},
        {"PostLPSlope", 3, 24, 6},
        {"BypassDrySignal", 0, 1, 0},
        {"BypassLateReverb", 0, 1, 0},
        {"BypassER", 0, 1, 0},
    };
    // Stops the build when the table gains or loses a parameter; without it the loop below could
    // read past the end of this copy.
    static_assert(std::size(rows) == ReverbParameters::NumParameters);
    for (int i = 0; i < ReverbParameters::NumParameters; ++i)
    {
        const auto& spec = ReverbParameters::rows[static_cast<size_t>(i)];
        EXPECT_EQ(std::string(spec.name), rows[i].name) << i;
        EXPECT_EQ(spec.minimum, rows[i].minimum) << rows[i].name;
        EXPECT_EQ(spec.maximum, rows[i].maximum) << rows[i].name;
        EXPECT_EQ(spec.defaultValue, rows[i].defaultValue) << rows[i].name;
        // A default outside its own range could not be restored through a setter that clamps.
        EXPECT_LE(spec.minimum, spec.defaultValue) << rows[i].name;
        EXPECT_LE(spec.defaultValue, spec.maximum) << rows[i].name;
    }
    // The loop ties names to positions but never uses the enumerators, so these tie the two
    // together: with 26 rows, the last one must be 25.
    EXPECT_EQ(ReverbParameters::PreDelay, 6);
    EXPECT_EQ(ReverbParameters::RoomSize, 7);
    EXPECT_EQ(ReverbParameters::BypassER, 25);
}

} // namespace kelm::audio

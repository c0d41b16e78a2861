/*
 * Keeps the taps of all models in one constant block and hands out a model's share as a view into
 * it, copying nothing.
 */
#include "dsp/reverb/early_reflection_tables.h"

namespace kelm::audio
{

// The rows come from resources/early_reflections.csv, turned into C++ by the build.
const EarlyReflectionTap earlyReflectionTables[numEarlyReflectionTaps] = {
#include "early_reflection_table.inc"
};

// Each firstEntry is the sum of the numTaps above it (Hall 1: 12 + 14 = 26), and the last row ends
// at 109 + 12 = 121, numEarlyReflectionTaps. Resizing a model shifts every later row.
const EarlyReflectionModel earlyReflectionModels[numEarlyReflectionModels] = {
    {"Room 1", 12, 0},
    {"Room 2", 14, 12},
    {"Hall 1", 7, 26},
    {"Hall 2", 6, 33},
    {"Chamber", 8, 39},
    {"Mono plate", 11, 47},
    {"Stereo plate", 11, 58},
    {"Outdoor", 8, 69},
    {"Digital 1 (short)", 12, 77},
    {"Digital 2 (long)", 20, 89},
    {"Tiles", 12, 109},
};

std::span<const EarlyReflectionTap> earlyReflectionModelTaps(int erType)
{
    if (erType < 0 || erType >= numEarlyReflectionModels)
        return {};
    const EarlyReflectionModel& model = earlyReflectionModels[erType];
    // For erType 2 this spans entries 26 to 32; the row's numbers are not checked against the
    // block.
    return {earlyReflectionTables + model.firstEntry, static_cast<size_t>(model.numTaps)};
}

} // namespace kelm::audio

#pragma once

#include <span>

namespace kelm::audio
{

// One reflection of a model. Four floats, 16 bytes a record, in this order.
struct EarlyReflectionTap
{
    float delayMs;    // arrival time before room-size scaling
    float levelDb;    // level of the reflection
    float focus;      // +1 on the speakers near the input's speaker, -1 on the far ones, 0 evenly spread
    float burstScale; // noise burst length: fade-in 0.3 ms and fade-out 3 ms times this (and the room factor)
};
static_assert(sizeof(EarlyReflectionTap) == 16);

// A model's place in the shared tap block; `name` is the text of the editor's model list.
struct EarlyReflectionModel
{
    const char* name;
    int numTaps;
    int firstEntry;
};

inline constexpr int numEarlyReflectionTaps = 121;
inline constexpr int numEarlyReflectionModels = 11;

// All models one after another in ERType order; within a model the delays rise from tap to tap.
extern const EarlyReflectionTap earlyReflectionTables[numEarlyReflectionTaps];
extern const EarlyReflectionModel earlyReflectionModels[numEarlyReflectionModels];

// The taps of model `erType`; empty for an index outside 0..10.
std::span<const EarlyReflectionTap> earlyReflectionModelTaps(int erType);

} // namespace kelm::audio

// Where the conversions between float32, int16 and float64 arrays start to stream their stores past the
// caches, by elements: one set for the classes whose processors have the smaller caches (classes 0-1, about
// 2 MiB of data moved), one for the others (about 4 MiB). A class's wiring row names its set.
#pragma once

#include <cstdint>

namespace vpk
{
struct ConvertStreams2MiB
{
    static constexpr int32_t kWidenStreamFrom = 174762;    // float32 -> float64, 12 bytes per element
    static constexpr int32_t kS16WidenStreamFrom = 209715; // int16 -> float64, 10 bytes per element
    static constexpr uint32_t kPartsF64StreamFrom = 87381; // complex float64 parts out of c64 arrays
    static constexpr uint32_t kJoinF64StreamFrom = 65536;  // ... and into them
};

struct ConvertStreams4MiB
{
    static constexpr int32_t kWidenStreamFrom = 349525;
    static constexpr int32_t kS16WidenStreamFrom = 419430;
    static constexpr uint32_t kPartsF64StreamFrom = 174762;
    static constexpr uint32_t kJoinF64StreamFrom = 131072;
};
} // namespace vpk

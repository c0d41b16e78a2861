// The convert operations compiled for the avx class group.
#include <cstdint>

#include "core/class_name.h"

namespace vpk::VP_CLASS_NS::convert
{
// float32 -> float64 widening streams its stores past about 4 MiB of data (12 bytes per element).
constexpr int32_t kWidenStreamFrom = 349525;
// int16 -> float64 streams its stores past about 3.2 MiB of data (10 bytes per element).
constexpr int32_t kS16WidenStreamFrom = 419430;
// Complex float64 parts out of and into c64 arrays stream past about 4 MiB of data moved.
constexpr uint32_t kPartsF64StreamFrom = 174762;
constexpr uint32_t kJoinF64StreamFrom = 131072;
} // namespace vpk::VP_CLASS_NS::convert

#include "math/convert_class.inc"

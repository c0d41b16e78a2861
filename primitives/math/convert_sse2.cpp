// The convert operations compiled for the sse2 class group.
#include <cstdint>

#include "core/class_name.h"

namespace vpk::VP_CLASS_NS::convert
{
// float32 -> float64 widening streams its stores past about 2 MiB of data (12 bytes per element).
constexpr int32_t kWidenStreamFrom = 174762;
// int16 -> float64 streams its stores past about 1.6 MiB of data (10 bytes per element).
constexpr int32_t kS16WidenStreamFrom = 209715;
// Complex float64 parts out of and into c64 arrays stream past about 2 MiB of data moved.
constexpr uint32_t kPartsF64StreamFrom = 87381;
constexpr uint32_t kJoinF64StreamFrom = 65536;
} // namespace vpk::VP_CLASS_NS::convert

#include "math/convert_class.inc"

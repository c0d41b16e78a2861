// The elementary operations compiled for the ssse3 class group.
#include "core/class_name.h"

namespace vpk::VP_CLASS_NS::elementary
{
// Logarithm blocks start on 16-byte boundaries.
constexpr int kLnAlign = 16;
// Elements per block of the float32 square (prefetching long aligned runs).
constexpr int kSquareStep = 32;
} // namespace vpk::VP_CLASS_NS::elementary

#include "math/elementary_class.inc"

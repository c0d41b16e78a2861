// The elementary operations compiled for the sse2 class group.
#include "core/class_name.h"

namespace vpk::VP_CLASS_NS::elementary
{
// Logarithm blocks start on 16-byte boundaries.
constexpr int kLnAlign = 16;
// Elements per block of the float32 square.
constexpr int kSquareStep = 8;
} // namespace vpk::VP_CLASS_NS::elementary

#include "math/elementary_class.inc"

// The elementary operations compiled for the avx class group.
#include "core/class_name.h"

namespace vpk::VP_CLASS_NS::elementary
{
// Logarithm blocks start on 32-byte boundaries.
constexpr int kLnAlign = 32;
} // namespace vpk::VP_CLASS_NS::elementary

#include "math/elementary_class.inc"

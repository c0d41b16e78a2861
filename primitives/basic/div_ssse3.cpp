// Element-wise division, classes 2 and 3.
#include "basic/div_kernels.h"

namespace vpk::VP_CLASS_NS::div
{
constexpr auto kBody = bodyClass23;
} // namespace vpk::VP_CLASS_NS::div
#include "basic/div_class.inc"
#include "basic/div_typed_class.inc"

// Element-wise division, class 4 (the same instructions as classes 0 and 1).
#include "basic/div_kernels.h"

namespace vpk::VP_CLASS_NS::div
{
constexpr auto kBody = bodyClass014;
} // namespace vpk::VP_CLASS_NS::div
#include "basic/div_class.inc"
#include "basic/div_typed_class.inc"

// The multiply-by-value kernel of one class: checks, the shortcuts for the values 1 (copy) and 0 (fill
// with +0, so NaN and infinite elements do not turn into NaN), then the element loop.
#pragma once

#include "core/class_name.h"
#include "core/dispatch_tables.h"
#include "basic/mul_scalar.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
// `Copy`, `Zero` are the class's own variants; `Body` its element loop.
template <VpStatus (*Copy)(const float*, float*, int32_t), VpStatus (*Zero)(float*, int32_t),
          void (*Body)(const float*, float, float*, int32_t)>
VpStatus mulScalar(const float* src, float value, float* dst, int32_t count)
{
    if (src == nullptr || dst == nullptr)
        return VP_ERR_NULL_PTR;
    if (count <= 0)
        return VP_ERR_SIZE;
    if (value == 1.0f)
        return Copy(src, dst, count);
    if (value == 0.0f)
        return Zero(dst, count);
    Body(src, value, dst, count);
    return VP_OK;
}
} // namespace
} // namespace vpk::VP_CLASS_NS

// Multiplication and division by a value, classes 0 and 1 (the in-place loop also serves class 4).
#include "basic/scale_kernels.h"

extern "C" void vpk_vec_mul_scalar_inplace_f32_sse2(float value, float* data, int32_t count)
{
    vpk::VP_CLASS_NS::mulScalarInplaceLoop(value, data, count);
}

extern "C" VpStatus vp_mul_scalar_inplace_f32_sse2(float value, float* data, int32_t len)
{
    return vpk::VP_CLASS_NS::mulScalarInplace<vp_zero_f32_sse2, vpk_vec_mul_scalar_inplace_f32_sse2>(
        value, data, len);
}

#include "basic/div_scalar_class.inc"

// Multiplication and division by a value, classes 2 and 3 (class 3 zero-fills with the class-2 variant).
#include "basic/scale_kernels.h"

extern "C" void vpk_vec_mul_scalar_inplace_f32_ssse3(float value, float* data, int32_t count)
{
    vpk::VP_CLASS_NS::mulScalarInplaceLoop(value, data, count);
}

extern "C" VpStatus vp_mul_scalar_inplace_f32_ssse3(float value, float* data, int32_t len)
{
    return vpk::VP_CLASS_NS::mulScalarInplace<vp_zero_f32_ssse3, vpk_vec_mul_scalar_inplace_f32_ssse3>(
        value, data, len);
}

#include "basic/div_scalar_class.inc"

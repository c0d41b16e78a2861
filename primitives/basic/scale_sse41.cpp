// Multiplication and division by a value, class 4 (the in-place loop is the class 0-1 one).
#include "basic/scale_kernels.h"

extern "C" VpStatus vp_mul_scalar_inplace_f32_sse41(float value, float* data, int32_t len)
{
    return vpk::VP_CLASS_NS::mulScalarInplace<vp_zero_f32_sse41, vpk_vec_mul_scalar_inplace_f32_sse2>(
        value, data, len);
}

#include "basic/div_scalar_class.inc"

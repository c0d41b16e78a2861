// Multiply by a value, classes 2 and 3: the class's own copy and zero for the shortcuts, the shared loop of
// classes 0 to 4 otherwise.
#include "basic/mul_scalar_kernels.h"

extern "C" VpStatus VP_CLASS_NAME(vpk_vec_mul_scalar_f32)(const float* src, float value, float* dst,
                                                          int32_t count)
{
    return vpk::VP_CLASS_NS::mulScalar<VP_CLASS_NAME(vp_copy_f32), VP_CLASS_NAME(vp_zero_f32),
                                       vpk_vec_mul_scalar_body_f32_sse2>(src, value, dst, count);
}

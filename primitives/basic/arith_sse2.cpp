// Add, subtract and multiply in place, classes 0 and 1 (add and subtract serve classes 0 to 4, multiply
// also class 4).
#include "basic/arith_kernels.h"

using namespace vpk::VP_CLASS_NS::arith;

extern "C"
{
    void vpk_vec_add_inplace_f32_sse2(const float* src, float* srcDst, int32_t count)
    {
        loop4<Add>(src, srcDst, count);
    }
    void vpk_vec_sub_inplace_f32_sse2(const float* src, float* srcDst, int32_t count)
    {
        loop4<Sub>(src, srcDst, count);
    }
    void vpk_vec_mul_inplace_f32_sse2(const float* src, float* srcDst, int32_t count)
    {
        loop4<Mul>(src, srcDst, count);
    }

    VpStatus vp_add_inplace_f32_sse2(const float* src, float* srcDst, int32_t len)
    {
        return checked<vpk_vec_add_inplace_f32_sse2>(src, srcDst, len);
    }
    VpStatus vp_sub_inplace_f32_sse2(const float* src, float* srcDst, int32_t len)
    {
        return checked<vpk_vec_sub_inplace_f32_sse2>(src, srcDst, len);
    }
    VpStatus vp_mul_inplace_f32_sse2(const float* src, float* srcDst, int32_t len)
    {
        return checked<vpk_vec_mul_inplace_f32_sse2>(src, srcDst, len);
    }
}

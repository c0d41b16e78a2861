// Add, subtract and multiply in place, class 5.
#include "basic/arith_kernels.h"

using namespace vpk::VP_CLASS_NS::arith;

extern "C"
{
    VpStatus vp_add_inplace_f32_avx(const float* src, float* srcDst, int32_t len)
    {
        return checked<loop8<Add>>(src, srcDst, len);
    }
    VpStatus vp_sub_inplace_f32_avx(const float* src, float* srcDst, int32_t len)
    {
        return checked<loop8<Sub>>(src, srcDst, len);
    }
    VpStatus vp_mul_inplace_f32_avx(const float* src, float* srcDst, int32_t len)
    {
        return checked<loop8<Mul>>(src, srcDst, len);
    }
}

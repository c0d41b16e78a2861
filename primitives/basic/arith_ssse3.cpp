// Multiply in place for classes 2 and 3, and the subtract loop of their complex subtract.
#include "basic/arith_kernels.h"
#include "basic/data_kernels.h"

using namespace vpk::VP_CLASS_NS::arith;

extern "C"
{
    // Nothing is checked here: loop4 casts the count to unsigned, so a negative one would become a
    // huge length.
    void vpk_vec_mul_inplace_f32_ssse3(const float* src, float* srcDst, int32_t count)
    {
        loop4<Mul>(src, srcDst, count);
    }
    // The count is in floats, not complex values: three values of two floats each need a count of
    // 6.
    void vpk_vec_sub_inplace_c32_loop_ssse3(const float* src, float* srcDst, int32_t count)
    {
        loop4<Sub>(src, srcDst, count);
    }

    VpStatus vp_mul_inplace_f32_ssse3(const float* src, float* srcDst, int32_t len)
    {
        return checked<vpk_vec_mul_inplace_f32_ssse3>(src, srcDst, len);
    }
    VpStatus vpk_vec_sub_inplace_c32_ssse3(const float* src, float* srcDst, int32_t count)
    {
        return checked<vpk_vec_sub_inplace_c32_loop_ssse3>(src, srcDst, count);
    }
}

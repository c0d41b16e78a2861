// Complex products, multiply-accumulate and subtract, classes 0 and 1 (the subtract serves class 4 too).
#include "basic/complex_products_class.inc"

extern "C" VpStatus vp_sub_inplace_c32_sse2(const VpComplexF32* src, VpComplexF32* srcDst, int32_t len)
{
    return vpk::VP_CLASS_NS::cplx::subInplace<vp_sub_inplace_f32_sse2>(src, srcDst, len);
}

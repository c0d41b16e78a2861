// Complex products, multiply-accumulate and subtract, classes 2 and 3.
#include "basic/complex_kernels.h"
#include "basic/data_kernels.h"
#include "basic/complex_products_class.inc"

extern "C" VpStatus vp_sub_inplace_c32_ssse3(const VpComplexF32* src, VpComplexF32* srcDst, int32_t len)
{
    return vpk::VP_CLASS_NS::cplx::subInplace<vpk_vec_sub_inplace_c32_ssse3>(src, srcDst, len);
}

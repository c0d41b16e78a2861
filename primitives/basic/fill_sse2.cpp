// Fill and zero, classes 0 and 1.
#include "basic/fill_class.inc"

extern "C" VpStatus vp_zero_f32_sse2(float* dst, int32_t len)
{
    if (dst == nullptr)
        return VP_ERR_NULL_PTR;
    if (len <= 0)
        return VP_ERR_SIZE;
    vpk_vec_zero_bytes_sse2(dst, static_cast<uint64_t>(len) * 4);
    return VP_OK;
}

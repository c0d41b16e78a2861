// Fill and zero, classes 2 and 3 (class 3 zeroes float32 arrays with its own copy, fill_movbe.cpp).
#include "basic/fill_class.inc"

extern "C" VpStatus vp_zero_f32_ssse3(float* dst, int32_t len)
{
    if (dst == nullptr)
        return VP_ERR_NULL_PTR;
    if (len <= 0)
        return VP_ERR_SIZE;
    vpk_vec_zero_bytes_ssse3(dst, static_cast<uint64_t>(len) * 4);
    return VP_OK;
}

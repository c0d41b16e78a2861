// Fill and zero variants of classes 0 to 4 (the class-3 float32 zero lives in fill_movbe.cpp).
#pragma once

#include "core/class_name.h"
#include "core/data_f64.h"
#include "core/data_kernels.h"
#include "core/dispatch_tables.h"
#include "core/fill_kernels.h"

// Checked entry points for filling and zeroing sit on top of three raw kernels that forward to the
// class namespace. The checked ones reject a null destination first, then a non-positive length,
// and only then convert the count, so a negative int32_t never reaches an unsigned parameter. The
// raw kernels add no test, so a direct caller must supply a valid destination and count.
extern "C"
{
    void* VP_CLASS_NAME(vpk_vec_fill_pattern32)(const void* pattern, void* dst, uint32_t count)
    {
        return vpk::VP_CLASS_NS::fillPattern<4>(pattern, dst, count);
    }
    void* VP_CLASS_NAME(vpk_vec_fill_pattern64)(const void* pattern, void* dst, uint32_t count)
    {
        return vpk::VP_CLASS_NS::fillPattern<8>(pattern, dst, count);
    }
    void* VP_CLASS_NAME(vpk_vec_zero_bytes)(void* dst, uint64_t bytes)
    {
        return vpk::VP_CLASS_NS::zeroBytes(dst, bytes);
    }

    VpStatus VP_CLASS_NAME(vp_fill_f32)(float value, float* dst, int32_t len)
    {
        if (dst == nullptr)
            return VP_ERR_NULL_PTR;
        if (len <= 0)
            return VP_ERR_SIZE;
        VP_CLASS_NAME(vpk_vec_fill_pattern32)(&value, dst, static_cast<uint32_t>(len));
        return VP_OK;
    }

    VpStatus VP_CLASS_NAME(vp_fill_c32)(VpComplexF32 value, VpComplexF32* dst, int32_t len)
    {
        if (dst == nullptr)
            return VP_ERR_NULL_PTR;
        if (len <= 0)
            return VP_ERR_SIZE;
        // One complex element is one eight-byte pattern, so len counts complex values, not floats.
        VP_CLASS_NAME(vpk_vec_fill_pattern64)(&value, dst, static_cast<uint32_t>(len));
        return VP_OK;
    }

    VpStatus VP_CLASS_NAME(vp_zero_bytes)(void* dst, int32_t n)
    {
        if (dst == nullptr)
            return VP_ERR_NULL_PTR;
        if (n <= 0)
            return VP_ERR_SIZE;
        VP_CLASS_NAME(vpk_vec_zero_bytes)(dst, static_cast<uint64_t>(n));
        return VP_OK;
    }

    VpStatus VP_CLASS_NAME(vp_zero_f64)(double* dst, int32_t len)
    {
        if (dst == nullptr)
            return VP_ERR_NULL_PTR;
        if (len <= 0)
            return VP_ERR_SIZE;
        // Widened before the multiplication: 268435456 doubles are 2147483648 bytes, one more than
        // an int32_t holds.
        VP_CLASS_NAME(vpk_vec_zero_bytes)(dst, static_cast<uint64_t>(len) * 8);
        return VP_OK;
    }
}

// The float32 move variant and the byte-move kernel of one class (classes 2 to 5).
#pragma once

#include "core/class_name.h"
#include "core/data_kernels.h"
#include "core/dispatch_tables.h"
#include "core/move_kernels.h"
#include "simd/vec.h"

// The checked float32 move rejects null pointers, then a non-positive length, and passes a byte
// count to the raw kernel, which adds no checks.
extern "C"
{
    void VP_CLASS_NAME(vpk_vec_move_bytes)(const void* src, void* dst, uint64_t bytes)
    {
        vpk::VP_CLASS_NS::move::bytes(src, dst, bytes);
        vpk::VP_CLASS_NS::clearUpper();
    }

    VpStatus VP_CLASS_NAME(vp_move_f32)(const float* src, float* dst, int32_t len)
    {
        if (src == nullptr || dst == nullptr)
            return VP_ERR_NULL_PTR;
        if (len <= 0)
            return VP_ERR_SIZE;
        // Widened first: 536870912 floats are 2147483648 bytes, beyond int32_t.
        VP_CLASS_NAME(vpk_vec_move_bytes)(src, dst, static_cast<uint64_t>(len) * 4);
        return VP_OK;
    }
}

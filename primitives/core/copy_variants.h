// The three copy variants of a class over its byte-copy kernel: checks, then len x element size bytes.
// The including file defines VPK_COPY_KERNEL(src, dst, bytes).
#pragma once

#include "core/class_name.h"
#include "core/data_f64.h"
#include "core/data_kernels.h"
#include "core/dispatch_tables.h"

#ifndef VPK_COPY_KERNEL
#error "define VPK_COPY_KERNEL before including copy_variants.h"
#endif

namespace vpk::VP_CLASS_NS
{
namespace
{
VpStatus copyChecked(const void* src, void* dst, int32_t len, uint64_t elementBytes)
{
    if (src == nullptr || dst == nullptr)
        return VP_ERR_NULL_PTR;
    if (len <= 0)
        return VP_ERR_SIZE;
    VPK_COPY_KERNEL(src, dst, static_cast<uint64_t>(len) * elementBytes);
    return VP_OK;
}
} // namespace
} // namespace vpk::VP_CLASS_NS

extern "C"
{
    VpStatus VP_CLASS_NAME(vp_copy_f32)(const float* src, float* dst, int32_t len)
    {
        return vpk::VP_CLASS_NS::copyChecked(src, dst, len, 4);
    }
    VpStatus VP_CLASS_NAME(vp_copy_bytes)(const void* src, void* dst, int32_t n)
    {
        return vpk::VP_CLASS_NS::copyChecked(src, dst, n, 1);
    }
    VpStatus VP_CLASS_NAME(vp_copy_f64)(const double* src, double* dst, int32_t len)
    {
        return vpk::VP_CLASS_NS::copyChecked(src, dst, len, 8);
    }
}

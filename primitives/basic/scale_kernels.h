// Multiplication and division of a float32 array by one value, in place. A factor of 1 writes nothing and
// a factor of 0 fills +0 (so NaN, infinite and negative elements do not become NaN or -0); division
// multiplies by the single-precision reciprocal through the class's multiply-by-value kernel.
#pragma once

#include "core/class_name.h"
#include "basic/data_kernels.h"
#include "core/dispatch_tables.h"
#include "basic/mem_pieces.h"
#include "basic/stream_policy.h"
#include "basic/mul_scalar.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
// The in-place loop of classes 0 to 4: 4-lane multiplications in blocks of 8, single elements at both
// ends; very long arrays prefetch without polluting the caches.
inline void mulScalarInplaceLoop(float value, float* data, int32_t count)
{
    uint32_t n = static_cast<uint32_t>(count);
    if (n < 11)
    {
        for (uint32_t i = 0; i < n; ++i)
            storeAny(data + i, loadAny(data + i) * value);
        return;
    }
    const V4f g = V4f::broadcast(value);
    const auto a = reinterpret_cast<uintptr_t>(data);
    const bool aligned = (a & 3) == 0;
    if (aligned)
        for (uint32_t k = (a & 15) == 0 ? 0 : (16 - (a & 15)) / 4; k != 0; --k, --n)
            storeAny(data, loadAny(data) * value), ++data;
    const bool nta = vpk::stream::mulScalarInplacePrefetchesNta(n & ~7u);
    for (; n >= 8; n -= 8, data += 8)
    {
        if (nta)
            _mm_prefetch(reinterpret_cast<const char*>(data + 16), _MM_HINT_NTA);
        if (aligned)
            (V4f::load(data) * g).store(data), (V4f::load(data + 4) * g).store(data + 4);
        else
            (V4f::loadu(data) * g).storeu(data), (V4f::loadu(data + 4) * g).storeu(data + 4);
    }
    for (uint32_t i = 0; i < n; ++i)
        storeAny(data + i, loadAny(data + i) * value);
}

#if defined(__AVX__)
// The in-place loop of class 5: 8-lane blocks of 16 on a 32-byte aligned array.
inline void mulScalarInplace8(float value, float* data, int32_t count)
{
    uint32_t n = static_cast<uint32_t>(count);
    const auto a = reinterpret_cast<uintptr_t>(data);
    const uint32_t h = (a & 31) == 0 ? 0 : static_cast<uint32_t>((32 - (a & 31)) / 4);
    if ((a & 3) == 0 && n >= h + 16)
    {
        for (uint32_t i = 0; i < h; ++i)
            storeAny(data + i, loadAny(data + i) * value);
        data += h, n -= h;
        const V8f g = V8f::broadcast(value);
        for (; n >= 16; n -= 16, data += 16)
            (V8f::load(data) * g).store(data), (V8f::load(data + 8) * g).store(data + 8);
        clearUpper();
    }
    for (uint32_t i = 0; i < n; ++i)
        storeAny(data + i, loadAny(data + i) * value);
}
#endif

template <VpStatus (*Zero)(float*, int32_t), void (*Loop)(float, float*, int32_t)>
VpStatus mulScalarInplace(float value, float* data, int32_t len)
{
    if (data == nullptr)
        return VP_ERR_NULL_PTR;
    if (len <= 0)
        return VP_ERR_SIZE;
    if (value == 1.0f)
        return VP_OK;
    if (value == 0.0f)
        return Zero(data, len);
    Loop(value, data, len);
    return VP_OK;
}

template <VpStatus (*MulByValue)(const float*, float, float*, int32_t)>
VpStatus divScalar(const float* src, float value, float* dst, int32_t count)
{
    if (src == nullptr || dst == nullptr)
        return VP_ERR_NULL_PTR;
    if (count <= 0)
        return VP_ERR_SIZE;
    if (value == 0.0f)
        return VP_ERR_DIV_BY_ZERO;
    const float r = 1.0f / value;
    return MulByValue(src, r, dst, count);
}
} // namespace
} // namespace vpk::VP_CLASS_NS

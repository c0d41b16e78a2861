// Clamping float32 elements to a level. The element is the first operand of the SSE minimum or maximum,
// so a NaN element and an element equal to the level both come out as the level; the class-5 in-place
// form puts the level first instead (a NaN element stays NaN, an equal element keeps its bits).
#pragma once

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
// The relations of the threshold operations: replace the values below the level, or those above it.
constexpr int32_t kRelLess = 0;
constexpr int32_t kRelGreater = 4;

// Above: x < L ? x : L (minimum); below: x > L ? x : L (maximum).
template <bool Above> inline V4f clampElementFirst(V4f x, V4f l)
{
    return Above ? min(x, l) : max(x, l);
}
template <bool Above> inline V4f clampElementFirstLane0(V4f x, V4f l)
{
    return Above ? minLane0(x, l) : maxLane0(x, l);
}

template <bool Above> inline void clampOne(const float* s, float* d, V4f l)
{
    clampElementFirstLane0<Above>(V4f::loadLane0(s), l).storeLane0(d);
}

// Single elements until the destination is 16-byte aligned (or its address bits 2 and 3 are clear),
// blocks of 8, then at most one block of 4, one of 2 and one element.
template <bool Above> inline void clampLoop(float level, const float* src, float* dst, int32_t n)
{
    const V4f l = V4f::broadcast(level);
    int32_t i = 0;
    while (i < n && (reinterpret_cast<uintptr_t>(dst + i) & 12) != 0)
    {
        clampOne<Above>(src + i, dst + i, l);
        ++i;
    }
    for (; n - i >= 8; i += 8)
    {
        const V4f a = clampElementFirst<Above>(V4f::loadu(src + i), l);
        const V4f b = clampElementFirst<Above>(V4f::loadu(src + i + 4), l);
        a.storeu(dst + i);
        b.storeu(dst + i + 4);
    }
    if (n - i >= 4)
    {
        clampElementFirst<Above>(V4f::loadu(src + i), l).storeu(dst + i);
        i += 4;
    }
    if (n - i >= 2)
    {
        clampElementFirst<Above>(V4f::loadLow64(src + i), l).storeLow64(dst + i);
        i += 2;
    }
    if (i < n)
        clampOne<Above>(src + i, dst + i, l);
}

// Kernel form of the classes 0 to 4: mode 1 clamps above, any other mode below.
inline void clampKernel(const float* level, const float* src, float* dst, int32_t n, int32_t mode)
{
    if (mode == 1)
        clampLoop<true>(*level, src, dst, n);
    else
        clampLoop<false>(*level, src, dst, n);
}

#if defined(__AVX__)
// Class-5 in-place clamp: level first, so NaN elements and elements equal to the level are kept. Single
// elements up to 32-byte alignment, blocks of 16 as two 8-lane selections, then single elements.
inline void clampInplaceLevelFirstAvx(float level, float* p, int32_t n, bool above)
{
    const V4f l4 = V4f::broadcast(level);
    const V8f l8 = V8f::broadcast(level);
    const uintptr_t a = (addressOf(p) % 32);
    int32_t h = (a % 4 != 0) ? n : (a != 0 ? static_cast<int32_t>((32 - a) / 4) : 0);
    if (n < h + 16)
        h = n;
    const int32_t blockEnd = h == n ? n : n - (n - h) % 16;
    int32_t i = 0;
    for (; i < h; ++i)
    {
        const V4f x = V4f::loadLane0(p + i);
        (above ? minLane0(l4, x) : maxLane0(l4, x)).storeLane0(p + i);
    }
    for (; i < blockEnd; i += 16)
    {
        const V8f x0 = V8f::loadu(p + i), x1 = V8f::loadu(p + i + 8);
        (above ? min(l8, x0) : max(l8, x0)).storeu(p + i);
        (above ? min(l8, x1) : max(l8, x1)).storeu(p + i + 8);
    }
    for (; i < n; ++i)
    {
        const V4f x = V4f::loadLane0(p + i);
        (above ? minLane0(l4, x) : maxLane0(l4, x)).storeLane0(p + i);
    }
    clearUpper();
}

// Class-5 clamps with a separate destination: element first, single elements up to 32-byte alignment of
// the destination, blocks of 8 as two 4-lane selections, then single elements.
template <bool Above> inline void clampLoopAvx(float level, const float* src, float* dst, int32_t n)
{
    const V4f l = V4f::broadcast(level);
    const uintptr_t a = (addressOf(dst) % 32);
    int32_t h = (a % 4 != 0) ? n : (a != 0 ? static_cast<int32_t>((32 - a) / 4) : 0);
    if (n < h + 8)
        h = n;
    const int32_t blockEnd = h == n ? n : n - (n - h) % 8;
    int32_t i = 0;
    for (; i < h; ++i)
        clampOne<Above>(src + i, dst + i, l);
    for (; i < blockEnd; i += 8)
    {
        clampElementFirst<Above>(V4f::loadu(src + i), l).storeu(dst + i);
        clampElementFirst<Above>(V4f::loadu(src + i + 4), l).storeu(dst + i + 4);
    }
    for (; i < n; ++i)
        clampOne<Above>(src + i, dst + i, l);
}
#endif
} // namespace
} // namespace vpk::VP_CLASS_NS

// Clamping float32 elements to a level. The element is the first operand of the SSE minimum or maximum,
// so a NaN element and an element equal to the level both come out as the level; the class-5 in-place
// form puts the level first instead (a NaN element stays NaN, an equal element keeps its bits).
#pragma once

#include "math/kernel_common.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
// Above: x < L ? x : L (minimum); below: x > L ? x : L (maximum).
template <bool Above> inline __m128 clampElementFirst(__m128 x, __m128 l)
{
    return Above ? _mm_min_ps(x, l) : _mm_max_ps(x, l);
}
template <bool Above> inline __m128 clampElementFirstSs(__m128 x, __m128 l)
{
    return Above ? _mm_min_ss(x, l) : _mm_max_ss(x, l);
}

template <bool Above> inline void clampOne(const float* s, float* d, __m128 l)
{
    _mm_store_ss(d, clampElementFirstSs<Above>(_mm_load_ss(s), l));
}

// Single elements until the destination is 16-byte aligned (or its address bits 2 and 3 are clear),
// blocks of 8, then at most one block of 4, one of 2 and one element.
template <bool Above> inline void clampLoop(float level, const float* src, float* dst, int32_t n)
{
    const __m128 l = _mm_set1_ps(level);
    int32_t i = 0;
    while (i < n && (reinterpret_cast<uintptr_t>(dst + i) & 12) != 0)
    {
        clampOne<Above>(src + i, dst + i, l);
        ++i;
    }
    for (; n - i >= 8; i += 8)
    {
        __m128 a = _mm_loadu_ps(src + i);
        __m128 b = _mm_loadu_ps(src + i + 4);
        a = clampElementFirst<Above>(a, l);
        b = clampElementFirst<Above>(b, l);
        _mm_storeu_ps(dst + i, a);
        _mm_storeu_ps(dst + i + 4, b);
    }
    if (n - i >= 4)
    {
        _mm_storeu_ps(dst + i, clampElementFirst<Above>(_mm_loadu_ps(src + i), l));
        i += 4;
    }
    if (n - i >= 2)
    {
        const __m128 x = load2f(src + i);
        store2f(dst + i, clampElementFirst<Above>(x, l));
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
    const __m128 l4 = _mm_set1_ps(level);
    const __m256 l8 = _mm256_set1_ps(level);
    const uintptr_t a = (addressOf(p) % 32);
    int32_t h = (a % 4 != 0) ? n : (a != 0 ? static_cast<int32_t>((32 - a) / 4) : 0);
    if (n < h + 16)
        h = n;
    const int32_t blockEnd = h == n ? n : n - (n - h) % 16;
    int32_t i = 0;
    for (; i < h; ++i)
    {
        const __m128 x = _mm_load_ss(p + i);
        _mm_store_ss(p + i, above ? _mm_min_ss(l4, x) : _mm_max_ss(l4, x));
    }
    for (; i < blockEnd; i += 16)
    {
        const __m256 x0 = _mm256_loadu_ps(p + i), x1 = _mm256_loadu_ps(p + i + 8);
        _mm256_storeu_ps(p + i, above ? _mm256_min_ps(l8, x0) : _mm256_max_ps(l8, x0));
        _mm256_storeu_ps(p + i + 8, above ? _mm256_min_ps(l8, x1) : _mm256_max_ps(l8, x1));
    }
    for (; i < n; ++i)
    {
        const __m128 x = _mm_load_ss(p + i);
        _mm_store_ss(p + i, above ? _mm_min_ss(l4, x) : _mm_max_ss(l4, x));
    }
    _mm256_zeroupper();
}

// Class-5 clamps with a separate destination: element first, single elements up to 32-byte alignment of
// the destination, blocks of 8 as two 4-lane selections, then single elements.
template <bool Above> inline void clampLoopAvx(float level, const float* src, float* dst, int32_t n)
{
    const __m128 l = _mm_set1_ps(level);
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
        _mm_storeu_ps(dst + i, clampElementFirst<Above>(_mm_loadu_ps(src + i), l));
        _mm_storeu_ps(dst + i + 4, clampElementFirst<Above>(_mm_loadu_ps(src + i + 4), l));
    }
    for (; i < n; ++i)
        clampOne<Above>(src + i, dst + i, l);
}
#endif
} // namespace
} // namespace vpk::VP_CLASS_NS

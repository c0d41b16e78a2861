// x * x on float32, one rounding per element; the loops differ per class only in speed.
#pragma once

#include "math/kernel_common.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
inline void squareOne(const float* s, float* d)
{
    const __m128 x = _mm_load_ss(s);
    _mm_store_ss(d, _mm_mul_ss(x, x));
}

inline __m128 sq(__m128 x)
{
    return _mm_mul_ps(x, x);
}

// Single elements until the destination is 16-byte aligned, blocks of Block elements (the classes 2-3
// copy prefetches long aligned runs), then smaller blocks down to one element.
template <int Block> inline void squareKernel(const float* s, float* d, int32_t n)
{
    int32_t i = 0;
    while (i < n && (reinterpret_cast<uintptr_t>(d + i) & 12) != 0)
    {
        squareOne(s + i, d + i);
        ++i;
    }
    const bool prefetch = Block == 32 && isAligned(d + i, 16) && isAligned(s + i, 16) && n - i >= 4096;
    for (; n - i >= Block; i += Block)
    {
        if (prefetch)
        {
            _mm_prefetch(reinterpret_cast<const char*>(s + i) + 640, _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(s + i) + 704, _MM_HINT_T0);
        }
        for (int j = 0; j < Block; j += 4)
        {
            const __m128 x = _mm_loadu_ps(s + i + j);
            _mm_storeu_ps(d + i + j, sq(x));
        }
    }
    for (int blk = Block / 2; blk >= 4; blk /= 2)
        if (n - i >= blk)
        {
            for (int j = 0; j < blk; j += 4)
                _mm_storeu_ps(d + i + j, sq(_mm_loadu_ps(s + i + j)));
            i += blk;
        }
    if (n - i >= 2)
    {
        squareOne(s + i, d + i);
        squareOne(s + i + 1, d + i + 1);
        i += 2;
    }
    if (i < n)
        squareOne(s + i, d + i);
}

#if defined(__AVX__)
// Mask enabling the first c lanes (c from 0 to 8).
inline __m256i firstLanes(int32_t c)
{
    alignas(32) int32_t m[8];
    for (int j = 0; j < 8; ++j)
        m[j] = j < c ? -1 : 0;
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
}

inline void squareMasked(const float* s, float* d, int32_t c)
{
    const __m256i m = firstLanes(c);
    const __m256 x = _mm256_maskload_ps(s, m);
    _mm256_maskstore_ps(d, m, _mm256_mul_ps(x, x));
}

inline void squareBlockAvx(const float* s, float* d, int32_t n, int32_t streaming, int32_t distance)
{
    int32_t i = 0;
    const uintptr_t k = (reinterpret_cast<uintptr_t>(d) >> 2) & 15;
    if (k != 0)
    {
        int32_t c = static_cast<int32_t>(16 - k);
        if (c > n)
            c = n;
        if (c >= 8)
        {
            const __m256 x = _mm256_loadu_ps(s);
            _mm256_storeu_ps(d, _mm256_mul_ps(x, x));
            i = 8;
        }
        if (c > i)
            squareMasked(s + i, d + i, c - i);
        i = c;
    }
    const char* pf = reinterpret_cast<const char*>(s);
    if (streaming != 0 && s != d && (addressOf(d) % 4) == 0)
    {
        for (; n - i >= 16; i += 16)
        {
            _mm_prefetch(pf + 4 * i + distance, _MM_HINT_NTA);
            const __m256 a = _mm256_loadu_ps(s + i), b = _mm256_loadu_ps(s + i + 8);
            _mm256_stream_ps(d + i, _mm256_mul_ps(a, a));
            _mm256_stream_ps(d + i + 8, _mm256_mul_ps(b, b));
        }
        _mm_sfence();
    }
    else if ((addressOf(s + i) % 32) == 0 && distance == 0)
    {
        for (; n - i >= 32; i += 32)
            for (int j = 0; j < 32; j += 8)
            {
                const __m256 a = _mm256_loadu_ps(s + i + j);
                _mm256_storeu_ps(d + i + j, _mm256_mul_ps(a, a));
            }
        if (n - i >= 16)
        {
            for (int j = 0; j < 16; j += 8)
            {
                const __m256 a = _mm256_loadu_ps(s + i + j);
                _mm256_storeu_ps(d + i + j, _mm256_mul_ps(a, a));
            }
            i += 16;
        }
    }
    else
    {
        for (; n - i >= 16; i += 16)
        {
            if (distance != 0)
                _mm_prefetch(pf + 4 * i + distance, _MM_HINT_T0);
            for (int j = 0; j < 16; j += 4)
                _mm_storeu_ps(d + i + j, sq(_mm_loadu_ps(s + i + j)));
        }
    }
    if (n - i >= 8)
    {
        const __m256 a = _mm256_loadu_ps(s + i);
        _mm256_storeu_ps(d + i, _mm256_mul_ps(a, a));
        i += 8;
    }
    if (i < n)
        squareMasked(s + i, d + i, n - i);
    _mm256_zeroupper();
}

#endif
} // namespace
} // namespace vpk::VP_CLASS_NS

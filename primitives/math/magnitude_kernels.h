// Magnitude of complex float32 values: s = re^2 + im^2 in float32, then one Newton step on the
// reciprocal-square-root estimate. A group of eight with any sum at or below the smallest normal value,
// NaN or infinite takes the correctly rounded root for all eight, where the estimate cannot serve.
#pragma once

#include "math/kernel_common.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
inline __m128 magRefine(__m128 s)
{
    const __m128 y = _mm_rsqrt_ps(s);
    const __m128 t = _mm_mul_ps(s, y);
    const __m128 u = _mm_mul_ps(y, t);
    const __m128 v = _mm_mul_ps(t, splatBitsF(0xbf000000u));
    return _mm_mul_ps(v, _mm_sub_ps(u, splatBitsF(0x40400000u)));
}

// Sums of squares of four complex values held in two vectors (re0 im0 re1 im1), (re2 im2 re3 im3).
inline __m128 magSums(__m128 c0, __m128 c1)
{
    const __m128 p0 = _mm_mul_ps(c0, c0), p1 = _mm_mul_ps(c1, c1);
    return _mm_add_ps(_mm_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0)),
                      _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Whether any lane is at most FLT_MIN, NaN or +infinity.
inline bool magNeedsExact(__m128 s)
{
    const __m128 bad =
        _mm_or_ps(_mm_cmpngt_ps(s, splatBitsF(0x00800000u)), _mm_cmpeq_ps(s, splatBitsF(0x7f800000u)));
    return _mm_movemask_ps(bad) != 0;
}

inline void magGroup(__m128 c0, __m128 c1, __m128 c2, __m128 c3, __m128& r0, __m128& r1)
{
    const __m128 s0 = magSums(c0, c1), s1 = magSums(c2, c3);
    if (magNeedsExact(s0) || magNeedsExact(s1))
    {
        r0 = _mm_sqrt_ps(s0);
        r1 = _mm_sqrt_ps(s1);
    }
    else
    {
        r0 = magRefine(s0);
        r1 = magRefine(s1);
    }
}

// src holds 2n floats. Single elements until the destination is 16-byte aligned (exact below FLT_MIN, for
// NaN and +inf, refined otherwise), groups of 8, then the tail as one group padded with its own elements.
inline void magnitudeKernel(const float* src, float* dst, int32_t n)
{
    int32_t i = 0;
    while (i < n && (reinterpret_cast<uintptr_t>(dst + i) & 12) != 0)
    {
        const __m128 re = _mm_load_ss(src + 2 * i), im = _mm_load_ss(src + 2 * i + 1);
        const __m128 s = _mm_add_ss(_mm_mul_ss(re, re), _mm_mul_ss(im, im));
        const float sv = _mm_cvtss_f32(s);
        const bool exact = !(sv >= floatOf(0x00800000u)) || sv == floatOf(0x7f800000u);
        _mm_store_ss(dst + i, exact ? _mm_sqrt_ss(s) : magRefine(s));
        ++i;
    }
    for (; n - i >= 8; i += 8)
    {
        const float* p = src + 2 * i;
        __m128 r0, r1;
        magGroup(_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _mm_loadu_ps(p + 8), _mm_loadu_ps(p + 12), r0, r1);
        _mm_storeu_ps(dst + i, r0);
        _mm_storeu_ps(dst + i + 4, r1);
    }
    const int32_t rest = n - i;
    if (rest > 0)
    {
        alignas(16) float in[16], out[8];
        for (int32_t j = 0; j < 8; ++j)
        {
            const int32_t from = j < rest ? j : j % rest;
            in[2 * j] = src[2 * (i + from)];
            in[2 * j + 1] = src[2 * (i + from) + 1];
        }
        __m128 r0, r1;
        magGroup(_mm_load_ps(in), _mm_load_ps(in + 4), _mm_load_ps(in + 8), _mm_load_ps(in + 12), r0, r1);
        _mm_store_ps(out, r0);
        _mm_store_ps(out + 4, r1);
        for (int32_t j = 0; j < rest; ++j)
            dst[i + j] = out[j];
    }
}
} // namespace
} // namespace vpk::VP_CLASS_NS

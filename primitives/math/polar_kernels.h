// Magnitude and phase to complex float32. The phase is reduced by the nearest multiple k of pi (pi in
// five parts, so the first products stay exact while k is small); sine and cosine come from one odd
// polynomial, the cosine through the centre m = |trunc(q)| + 1/2 carrying the sign of the phase, and an
// odd k negates both.
#pragma once

#include "math/kernel_common.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
inline __m128 polarSine(__m128 r)
{
    const __m128 z = _mm_mul_ps(r, r);
    __m128 p = _mm_add_ps(_mm_mul_ps(splatBitsF(0x36307fa3u), z), splatBitsF(0xb94fd5b1u));
    p = _mm_add_ps(_mm_mul_ps(p, z), splatBitsF(0x3c08880au));
    p = _mm_add_ps(_mm_mul_ps(p, z), splatBitsF(0xbe2aaaaau));
    return _mm_add_ps(_mm_mul_ps(p, _mm_mul_ps(z, r)), r);
}

// x - c P1 - c P2 - c P3 - c P4 - c P5, left to right.
inline __m128 polarReduce(__m128 x, __m128 c)
{
    __m128 r = _mm_sub_ps(x, _mm_mul_ps(c, splatBitsF(0x40490000u)));
    r = _mm_sub_ps(r, _mm_mul_ps(c, splatBitsF(0x3a7da000u)));
    r = _mm_sub_ps(r, _mm_mul_ps(c, splatBitsF(0x34222000u)));
    r = _mm_sub_ps(r, _mm_mul_ps(c, splatBitsF(0x2cb40000u)));
    return _mm_sub_ps(r, _mm_mul_ps(c, splatBitsF(0x284234c4u)));
}

inline void polarGroup(__m128 mag, __m128 x, __m128& re, __m128& im)
{
    const __m128 sign = splatBitsF(0x80000000u), abs = splatBitsF(0x7fffffffu);
    const __m128 q = _mm_mul_ps(x, splatBitsF(0x3ea2f983u));
    const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(q));
    const __m128i k = _mm_cvtps_epi32(q); // current rounding mode; out of range gives -2^31
    const __m128 kf = _mm_cvtepi32_ps(k);
    const __m128 flip = _mm_castsi128_ps(_mm_slli_epi32(k, 31));
    const __m128 m = _mm_or_ps(_mm_add_ps(_mm_and_ps(t, abs), splatBitsF(0x3f000000u)), _mm_and_ps(x, sign));
    const __m128 rs = polarReduce(x, kf);
    const __m128 rc = _mm_and_ps(polarReduce(x, m), abs);
    const __m128 c = _mm_xor_ps(polarSine(rc), flip);
    const __m128 s = _mm_xor_ps(polarSine(rs), flip);
    re = _mm_mul_ps(c, mag);
    im = _mm_mul_ps(s, mag);
}

// dst holds 2n floats (re, im interleaved). The control register is put back as found, less the
// denormal and underflow flags, so nothing raised inside (NaN or out-of-range conversions) survives.
inline void polarKernel(const float* mag, const float* ph, float* dst, int32_t n)
{
    const unsigned entry = _mm_getcsr();
    int32_t i = 0;
    for (; n - i >= 4; i += 4)
    {
        __m128 re, im;
        polarGroup(_mm_loadu_ps(mag + i), _mm_loadu_ps(ph + i), re, im);
        const __m128 lo = _mm_unpacklo_ps(re, im), hi = _mm_unpackhi_ps(re, im);
        _mm_storeu_ps(dst + 2 * i, lo);
        _mm_storeu_ps(dst + 2 * i + 4, hi);
    }
    const int32_t rest = n - i;
    if (rest > 0)
    {
        alignas(16) float m4[4] = {1.0f, 1.0f, 1.0f, 1.0f}, p4[4] = {0.0f, 0.0f, 0.0f, 0.0f}, out[8];
        for (int32_t j = 0; j < rest; ++j)
        {
            m4[j] = mag[i + j];
            p4[j] = ph[i + j];
        }
        __m128 re, im;
        polarGroup(_mm_load_ps(m4), _mm_load_ps(p4), re, im);
        _mm_store_ps(out, _mm_unpacklo_ps(re, im));
        _mm_store_ps(out + 4, _mm_unpackhi_ps(re, im));
        for (int32_t j = 0; j < 2 * rest; ++j)
            dst[2 * i + j] = out[j];
    }
    _mm_setcsr(entry & 0xffedu);
}
} // namespace
} // namespace vpk::VP_CLASS_NS

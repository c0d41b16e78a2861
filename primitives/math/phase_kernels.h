// Phase atan2(im, re) of complex float32 values: the ratio of the smaller to the larger part magnitude
// lies in [0, 1], a rational approximation gives its arctangent, and fix-ups by pi/2 and pi place it in
// the right octant. Zeros, infinities, NaNs and ratios that leave the float32 range take a per-element
// path.
#pragma once

#include <math.h>

#include "math/kernel_common.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
inline __m128 refinedRcp(__m128 a)
{
    const __m128 r = _mm_rcp_ps(a);
    return _mm_mul_ps(r, _mm_sub_ps(splatBitsF(0x40000000u), _mm_mul_ps(a, r)));
}

// The value of a float32 as a double, also for a denormal while denormals are treated as zero (an integer
// conversion and a product of normal doubles, neither of which the mode touches).
inline double exactDouble(uint32_t b)
{
    if ((b & 0x7f800000u) != 0)
        return static_cast<double>(floatOf(b));
    const double m = static_cast<double>(static_cast<int32_t>(b & 0x007fffffu)) * 0x1p-149;
    return (b & 0x80000000u) != 0 ? -m : m;
}

// The phase of one element with a zero, infinite or NaN part, or whose ratio overflowed, from its bits.
inline float phaseSpecial(uint32_t rb, uint32_t ib)
{
    const uint32_t ra = rb & 0x7fffffffu, ia = ib & 0x7fffffffu, s = ib & 0x80000000u;
    const bool imNan = ia > 0x7f800000u, imInf = ia == 0x7f800000u;
    if (ra == 0)
        return ia == 0 ? 0.0f : imNan ? floatOf(ia) : floatOf(0x3fc90fdbu | s);
    if (ra > 0x7f800000u)
        return floatOf(ra);
    if (imNan)
        return floatOf(ia);
    if (ra == 0x7f800000u)
    {
        if ((rb & 0x80000000u) != 0)
            return floatOf((imInf ? 0x4016cbe4u : 0x40490fdbu) | s);
        return imInf ? floatOf(0x3f490fdbu | s) : 0.0f;
    }
    if (imInf)
        return floatOf(0x3fc90fdbu | s);
    // Both parts finite: a denormal real part or a ratio beyond the float32 range. The angle of the
    // exact values, which double precision holds without overflow.
    return static_cast<float>(atan2(exactDouble(ib), exactDouble(rb)));
}

// One group of four: re and im lanes; writes the four phases to out (after the inputs were read).
inline void phaseGroup(__m128 re, __m128 im, float* out)
{
    const __m128 absMask = splatBitsF(0x7fffffffu), one = splatBitsF(0x3f800000u);
    const __m128i inf = splatBitsI(0x7f7fffffu);
    const __m128 negRe = _mm_cmplt_ps(re, _mm_setzero_ps());
    const __m128 signIm = _mm_and_ps(im, splatBitsF(0x80000000u));
    const __m128 a0 = _mm_and_ps(re, absMask), b = _mm_and_ps(im, absMask);
    const __m128 aZero = _mm_cmpeq_ps(a0, _mm_setzero_ps());
    const __m128i aBad = _mm_cmpgt_epi32(_mm_castps_si128(a0), inf);
    const __m128i bBad = _mm_cmpgt_epi32(_mm_castps_si128(b), inf);
    const __m128 a = select(aZero, one, a0);

    __m128 t;
    if (_mm_movemask_ps(_mm_cmpnlt_ps(a, splatBitsF(0x7b4097ceu))) != 0)
        t = _mm_div_ps(b, a);
    else
        t = _mm_mul_ps(b, refinedRcp(a));
    const __m128i tBad = _mm_cmpgt_epi32(_mm_castps_si128(_mm_and_ps(t, absMask)), inf);

    const __m128 big = _mm_cmpgt_ps(t, one);
    __m128 u = t;
    if (_mm_movemask_ps(big) != 0)
        u = select(big, refinedRcp(t), t);
    const __m128 w = _mm_mul_ps(u, u);
    __m128 nn = _mm_add_ps(_mm_mul_ps(splatBitsF(0x3c0c443bu), w), splatBitsF(0x3e8f9e4bu));
    nn = _mm_add_ps(_mm_mul_ps(nn, w), splatBitsF(0x3f8f63d4u));
    nn = _mm_add_ps(_mm_mul_ps(nn, w), one);
    nn = _mm_mul_ps(u, nn);
    __m128 dd = _mm_add_ps(_mm_mul_ps(splatBitsF(0x3d48c6abu), w), splatBitsF(0x3f10a5dfu));
    dd = _mm_add_ps(_mm_mul_ps(dd, w), splatBitsF(0x3fba0e7du));
    dd = _mm_add_ps(_mm_mul_ps(dd, w), one);
    __m128 angle = _mm_mul_ps(nn, refinedRcp(dd));
    angle = select(big, _mm_sub_ps(splatBitsF(0x3fc90fdbu), angle), angle);
    angle = select(negRe, _mm_sub_ps(splatBitsF(0x40490fdbu), angle), angle);
    angle = _mm_or_ps(angle, signIm);

    const int special =
        _mm_movemask_ps(_mm_or_ps(aZero, _mm_castsi128_ps(_mm_or_si128(_mm_or_si128(aBad, bBad), tBad))));
    _mm_storeu_ps(out, angle);
    if (special != 0)
    {
        alignas(16) uint32_t rb[4], ib[4];
        _mm_store_ps(reinterpret_cast<float*>(rb), re);
        _mm_store_ps(reinterpret_cast<float*>(ib), im);
        for (int j = 0; j < 4; ++j)
            if ((special >> j) & 1)
                out[j] = phaseSpecial(rb[j], ib[j]);
    }
}

// src holds 2n floats (re, im interleaved).
inline void phaseKernel(const float* src, float* dst, int32_t n)
{
    int32_t i = 0;
    for (; n - i >= 4; i += 4)
    {
        const __m128 c0 = _mm_loadu_ps(src + 2 * i), c1 = _mm_loadu_ps(src + 2 * i + 4);
        const __m128 re = _mm_shuffle_ps(c0, c1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 im = _mm_shuffle_ps(c0, c1, _MM_SHUFFLE(3, 1, 3, 1));
        phaseGroup(re, im, dst + i);
    }
    const int32_t rest = n - i;
    if (rest > 0)
    {
        alignas(16) float in[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, out[4];
        for (int32_t j = 0; j < 2 * rest; ++j)
            in[j] = src[2 * i + j];
        const __m128 c0 = _mm_load_ps(in), c1 = _mm_load_ps(in + 4);
        phaseGroup(_mm_shuffle_ps(c0, c1, _MM_SHUFFLE(2, 0, 2, 0)),
                   _mm_shuffle_ps(c0, c1, _MM_SHUFFLE(3, 1, 3, 1)), out);
        for (int32_t j = 0; j < rest; ++j)
            dst[i + j] = out[j];
    }
    // Invalid and underflow are raised by lanes whose values the special path replaces.
    const unsigned csr = _mm_getcsr();
    if ((csr & 0x11u) != 0)
        _mm_setcsr(csr & ~0x11u);
}
} // namespace
} // namespace vpk::VP_CLASS_NS

// Square roots. Float32: blocks of positive normal values refine the reciprocal-square-root estimate with
// one Newton step folded into the product with x; a block holding anything else (zero, negative,
// denormal, infinite, NaN) and the elements before and after the blocks take the exact root. Float64:
// the estimate of the mantissa in [0.5, 2), one float32 and two float64 Newton steps, the exponent put
// back by integer addition.
#pragma once

#include "math/kernel_common.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
// Masks every exception and clears the sticky flags but precision for the call; the exit puts back the
// caller's control bits and its invalid and divide-by-zero flags.
inline unsigned sqrtEnter()
{
    const unsigned entry = _mm_getcsr();
    if ((entry & 0x1F80u) != 0x1F80u)
        _mm_setcsr((entry | 0x1F80u) & 0xFFE0u);
    return entry;
}
inline void sqrtLeave(unsigned entry)
{
    const unsigned now = _mm_getcsr();
    if (((now ^ entry) & 0xFFDFu) != 0)
        _mm_setcsr((entry & 0xFFC5u) | (now & 0x3Au));
}

// r = (y t - 3)(t (-1/2)) with t = x y: 0.5 x y (3 - x y^2). Also returns v = t (-1/2), which is infinite
// or NaN exactly when x is not a positive normal number.
inline V4f sqrtRefine(V4f x, V4f& v)
{
    const V4f y = rsqrt(x);
    const V4f t = x * y;
    const V4f u = y * t - V4f::splatBits(0x40400000u);
    v = t * V4f::splatBits(0xBF000000u);
    return u * v;
}

inline int negLanes(V4f x)
{
    return moveMask(cmpLt(x, V4f::zero()));
}

inline int sqrtExactOne(const float* s, float* d)
{
    const V4f x = V4f::loadLane0(s);
    sqrtLane0(x).storeLane0(d);
    return negLanes(x) & 1;
}

// Exact roots of [i, n) in vectors of 8, 4, then a pair and a single element.
inline int sqrtExactTail(const float* s, float* d, int32_t i, int32_t n)
{
    int flag = 0;
    for (int blk = 8; blk >= 4; blk /= 2)
        if (n - i >= blk)
        {
            for (int j = 0; j < blk; j += 4)
            {
                const V4f x = V4f::loadu(s + i + j);
                flag |= negLanes(x);
                sqrt(x).storeu(d + i + j);
            }
            i += blk;
        }
    if (n - i >= 2)
    {
        const V4f x{load2f(s + i)};
        flag |= negLanes(x);
        store2f(d + i, sqrt(x).v);
        i += 2;
    }
    if (i < n)
        flag |= sqrtExactOne(s + i, d + i);
    return flag;
}

inline bool allExponentOnes(V4f v)
{
    const V4i e = bitAnd(asInts(v), V4i::splatBits(0x7F800000u));
    return moveMask(asFloats(cmpEq(e, V4i::splatBits(0x7F800000u)))) != 0;
}

// Classes 0 to 4.
inline int sqrtF32Kernel(const float* s, float* d, int32_t n)
{
    const unsigned entry = sqrtEnter();
    int flag = 0;
    int32_t i = 0;
    while (i < n && (reinterpret_cast<uintptr_t>(d + i) & 12) != 0)
    {
        flag |= sqrtExactOne(s + i, d + i);
        ++i;
    }
    for (; n - i >= 16; i += 16)
    {
        _mm_prefetch(reinterpret_cast<const char*>(s + i) + 96, _MM_HINT_T0);
        V4f r[4], v[4];
        bool special = false;
        for (int j = 0; j < 4; ++j)
        {
            r[j] = sqrtRefine(V4f::loadu(s + i + 4 * j), v[j]);
            special |= allExponentOnes(v[j]);
        }
        for (int j = 0; j < 4; ++j)
        {
            if (special)
            {
                const V4f x = V4f::loadu(s + i + 4 * j);
                flag |= negLanes(x);
                r[j] = sqrt(x);
            }
            r[j].storeu(d + i + 4 * j);
        }
    }
    flag |= sqrtExactTail(s, d, i, n);
    sqrtLeave(entry);
    return flag;
}

#if defined(__AVX__)
// A single element of class 5 counts as negative by its sign bit unless it is -0.
inline int sqrtExactOneBySign(const float* s, float* d)
{
    uint32_t b;
    std::memcpy(&b, s, 4);
    sqrtLane0(V4f::loadLane0(s)).storeLane0(d);
    return (b & 0x80000000u) != 0 && b != 0x80000000u;
}

inline V8f sqrtRefine8(V8f x, V8f& v)
{
    const V8f y = rsqrt(x);
    const V8f t = x * y;
    const V8f u = y * t - V8f::broadcast(3.0f);
    v = t * V8f::broadcast(-0.5f);
    return u * v;
}

inline int negLanes8(V8f x)
{
    return moveMask(cmpLt(x, V8f::zero()));
}

inline int sqrtF32Avx(const float* s, float* d, int32_t n)
{
    const unsigned entry = sqrtEnter();
    int flag = 0;
    int32_t i = 0;
    while (i < n && (reinterpret_cast<uintptr_t>(d + i) & 28) != 0)
    {
        flag |= sqrtExactOneBySign(s + i, d + i);
        ++i;
    }
    const V8f expMask = asFloats(V8i::broadcast(0x7F800000));
    for (; n - i >= 32; i += 32)
    {
        V8f r[4], v[4];
        int special = 0;
        for (int j = 0; j < 4; ++j)
        {
            r[j] = sqrtRefine8(V8f::loadu(s + i + 8 * j), v[j]);
            special |= moveMask(cmpEq(bitAnd(v[j], expMask), expMask));
        }
        for (int j = 0; j < 4; ++j)
        {
            if (special != 0)
            {
                const V8f x = V8f::loadu(s + i + 8 * j);
                flag |= negLanes8(x);
                r[j] = sqrt(x);
            }
            r[j].storeu(d + i + 8 * j);
        }
    }
    for (int blk = 16; blk >= 8; blk /= 2)
        if (n - i >= blk)
        {
            for (int j = 0; j < blk; j += 8)
            {
                const V8f x = V8f::loadu(s + i + j);
                flag |= negLanes8(x);
                sqrt(x).storeu(d + i + j);
            }
            i += blk;
        }
    if (n - i >= 4)
    {
        const V4f x = V4f::loadu(s + i);
        flag |= negLanes(x);
        sqrt(x).storeu(d + i);
        i += 4;
    }
    if (n - i >= 2)
    {
        const V4f x{load2f(s + i)};
        flag |= negLanes(x);
        store2f(d + i, sqrt(x).v);
        i += 2;
    }
    if (i < n)
        flag |= sqrtExactOneBySign(s + i, d + i);
    clearUpper();
    sqrtLeave(entry);
    return flag;
}
#endif

// ---- float64 ------------------------------------------------------------------------------------------
inline int negLanesD(__m128d x)
{
    return _mm_movemask_pd(_mm_cmplt_pd(x, _mm_setzero_pd()));
}

inline int sqrtExactOneD(const double* s, double* d)
{
    const __m128d x = load1d(s);
    store1d(d, _mm_sqrt_sd(x, x));
    return negLanesD(x) & 1;
}

// Root of two positive normal values by the split mantissa.
inline __m128d sqrtNewtonPair(__m128d x, __m128 y0, __m128d m, __m128 mf)
{
    const __m128 y1f = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(y0, y0), mf), splatBitsF(0x40400000u)),
                                  _mm_mul_ps(y0, splatBitsF(0xBF000000u)));
    const __m128d three = splatBitsD(0x4008000000000000ull), half = splatBitsD(0xBFE0000000000000ull);
    const __m128d y1 = _mm_cvtps_pd(y1f);
    const __m128d y2 = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(_mm_mul_pd(y1, y1), m), three), _mm_mul_pd(y1, half));
    const __m128d sr = _mm_mul_pd(m, y2);
    const __m128d r = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(y2, sr), three), _mm_mul_pd(sr, half));
    // j 2^20 in the upper 32-bit halves: (hi(x) - hi(m)) / 2, arithmetic.
    const __m128i j = _mm_srai_epi32(_mm_sub_epi32(_mm_castpd_si128(x), _mm_castpd_si128(m)), 1);
    const __m128i hiOnly = _mm_and_si128(j, _mm_set_epi32(-1, 0, -1, 0));
    return _mm_castsi128_pd(_mm_add_epi32(_mm_castpd_si128(r), hiOnly));
}

inline __m128d sqrtSplit(__m128d x)
{
    return _mm_castsi128_pd(
        _mm_or_si128(_mm_and_si128(_mm_castpd_si128(x), _mm_set1_epi64x(0x001FFFFFFFFFFFFFll)),
                     _mm_set1_epi64x(0x3FE0000000000000ll)));
}

// Four elements: all exact when any is NaN, +inf or not above DBL_MIN; else the Newton path.
inline int sqrtF64Block(const double* s, double* d)
{
    const __m128d x0 = _mm_loadu_pd(s);
    const __m128d x1 = _mm_loadu_pd(s + 2);
    const __m128d dblMin = splatBitsD(0x0010000000000000ull), inf = splatBitsD(0x7FF0000000000000ull);
    const __m128d bad0 = _mm_or_pd(_mm_cmpngt_pd(x0, dblMin), _mm_cmpeq_pd(x0, inf));
    const __m128d bad1 = _mm_or_pd(_mm_cmpngt_pd(x1, dblMin), _mm_cmpeq_pd(x1, inf));
    __m128d r0, r1;
    int flag = 0;
    if (_mm_movemask_pd(_mm_or_pd(bad0, bad1)) != 0)
    {
        flag = negLanesD(x0) | negLanesD(x1);
        r0 = _mm_sqrt_pd(x0);
        r1 = _mm_sqrt_pd(x1);
    }
    else
    {
        const __m128d m0 = sqrtSplit(x0), m1 = sqrtSplit(x1);
        const __m128 mf = _mm_movelh_ps(_mm_cvtpd_ps(m0), _mm_cvtpd_ps(m1));
        const __m128 y0 = _mm_rsqrt_ps(mf);
        r0 = sqrtNewtonPair(x0, y0, m0, mf);
        r1 = sqrtNewtonPair(x1, _mm_movehl_ps(y0, y0), m1, _mm_movehl_ps(mf, mf));
    }
    _mm_storeu_pd(d, r0);
    _mm_storeu_pd(d + 2, r1);
    return flag;
}

// Classes 0 to 4. Only the invalid flag is put back as found; the other control bits stay the caller's.
inline int sqrtF64Kernel(const double* s, double* d, int32_t n)
{
    const unsigned entry = _mm_getcsr();
    int flag = 0;
    int32_t i = 0;
    if (n > 0 && (reinterpret_cast<uintptr_t>(d) & 8) != 0)
    {
        flag |= sqrtExactOneD(s, d);
        i = 1;
    }
    for (; n - i >= 4; i += 4)
        flag |= sqrtF64Block(s + i, d + i);
    if (n - i >= 2)
    {
        const __m128d x = _mm_loadu_pd(s + i);
        flag |= negLanesD(x);
        _mm_storeu_pd(d + i, _mm_sqrt_pd(x));
        i += 2;
    }
    if (i < n)
        flag |= sqrtExactOneD(s + i, d + i);
    const unsigned now = _mm_getcsr();
    if ((now & 1u) != 0 && (entry & 1u) == 0)
        _mm_setcsr(now & ~1u);
    return flag;
}
} // namespace
} // namespace vpk::VP_CLASS_NS

// Square roots. Float32: blocks of positive normal values refine the reciprocal-square-root estimate with
// one Newton step folded into the product with x; a block holding anything else (zero, negative,
// denormal, infinite, NaN) and the elements before and after the blocks take the exact root. Float64:
// the estimate of the mantissa in [0.5, 2), one float32 and two float64 Newton steps, the exponent put
// back by integer addition.
#pragma once

#include "core/class_name.h"
#include "simd/vec.h"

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
        const V4f x = V4f::loadLow64(s + i);
        flag |= negLanes(x);
        sqrt(x).storeLow64(d + i);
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
        const V4f x = V4f::loadLow64(s + i);
        flag |= negLanes(x);
        sqrt(x).storeLow64(d + i);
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
inline int negLanesD(V2d x)
{
    return moveMask(cmpLt(x, V2d::broadcast(0.0)));
}

inline int sqrtExactOneD(const double* s, double* d)
{
    const V2d x = V2d::loadLane0(s);
    sqrtLane0(x).storeLane0(d);
    return negLanesD(x) & 1;
}

// Root of two positive normal values by the split mantissa.
inline V2d sqrtNewtonPair(V2d x, V4f y0, V2d m, V4f mf)
{
    const V4f y1f = (y0 * y0 * mf - V4f::splatBits(0x40400000u)) * (y0 * V4f::splatBits(0xBF000000u));
    const V2d three = V2d::splatBits(0x4008000000000000ull), half = V2d::splatBits(0xBFE0000000000000ull);
    const V2d y1 = toDoubles(y1f);
    const V2d y2 = (y1 * y1 * m - three) * (y1 * half);
    const V2d sr = m * y2;
    const V2d r = (y2 * sr - three) * (sr * half);
    // j 2^20 in the upper 32-bit halves: (hi(x) - hi(m)) / 2, arithmetic.
    const V4i j = shiftRightArithmetic<1>(asInts(x) - asInts(m));
    const V4i hiOnly = bitAnd(j, V4i::splatBits64(0xFFFFFFFF00000000ull));
    return asDoubles(asInts(r) + hiOnly);
}

inline V2d sqrtSplit(V2d x)
{
    return asDoubles(bitOr(bitAnd(asInts(x), V4i::splatBits64(0x001FFFFFFFFFFFFFull)),
                           V4i::splatBits64(0x3FE0000000000000ull)));
}

// Four elements: all exact when any is NaN, +inf or not above DBL_MIN; else the Newton path.
inline int sqrtF64Block(const double* s, double* d)
{
    const V2d x0 = V2d::loadu(s);
    const V2d x1 = V2d::loadu(s + 2);
    const V2d dblMin = V2d::splatBits(0x0010000000000000ull), inf = V2d::splatBits(0x7FF0000000000000ull);
    const V2d bad0 = bitOr(cmpNotGt(x0, dblMin), cmpEq(x0, inf));
    const V2d bad1 = bitOr(cmpNotGt(x1, dblMin), cmpEq(x1, inf));
    V2d r0, r1;
    int flag = 0;
    if (moveMask(bitOr(bad0, bad1)) != 0)
    {
        flag = negLanesD(x0) | negLanesD(x1);
        r0 = sqrt(x0);
        r1 = sqrt(x1);
    }
    else
    {
        const V2d m0 = sqrtSplit(x0), m1 = sqrtSplit(x1);
        const V4f mf = lowHalves(toFloats(m0), toFloats(m1));
        const V4f y0 = rsqrt(mf);
        r0 = sqrtNewtonPair(x0, y0, m0, mf);
        r1 = sqrtNewtonPair(x1, highHalfDown(y0), m1, highHalfDown(mf));
    }
    r0.storeu(d);
    r1.storeu(d + 2);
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
        const V2d x = V2d::loadu(s + i);
        flag |= negLanesD(x);
        sqrt(x).storeu(d + i);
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

// Kaiser window weights in float32 vector lanes: w(k) = I0(|alpha| sqrt(k (N-1-k))) * g, with I0 from the
// two polynomial approximations split at 3.75. The large-argument branch (reciprocal, exponential and
// reciprocal square root from the processor's estimates, each refined once) runs only when some lane
// needs it. Written once for four lanes (V4f) and eight lanes (V8f, class 5 only).
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <stdint.h>

#include "basic/kaiser_i0_coefficients.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
inline V4f kLess(V4f a, V4f b)
{
    return cmpLt(a, b);
}
inline V4f kEqual(V4f a, V4f b)
{
    return cmpEq(a, b);
}
inline V4f kLessEq(V4f a, V4f b)
{
    return cmpLe(a, b);
}
inline V4f kSelect(V4f mask, V4f a, V4f b)
{
    return select(mask, a, b);
}

// 2^n from t = n + 1.5*2^23 (n in t's low 16 bits): the float32 with the bits (n << 23) + 0x3F800000.
inline V4f kPow2(V4f t, V4f negative)
{
    V4i n = shiftRightArithmetic<16>(shiftLeft<16>(asInts(t)));
    const V4i neg = asInts(negative);
    n = bitXor(n, neg) - neg;
    return asFloats(shiftLeft<23>(n) + V4i::broadcast(0x3F800000));
}

#ifdef __AVX__
inline V8f kLess(V8f a, V8f b)
{
    return cmpLtQuiet(a, b);
}
inline V8f kEqual(V8f a, V8f b)
{
    return cmpEq(a, b);
}
inline V8f kLessEq(V8f a, V8f b)
{
    return cmpLeQuiet(a, b);
}
inline V8f kSelect(V8f mask, V8f a, V8f b)
{
    return select(mask, a, b);
}
inline V8f kPow2(V8f t, V8f negative)
{
    return fromHalves(kPow2(lowHalf(t), lowHalf(negative)), kPow2(highHalf(t), highHalf(negative)));
}
#endif

template <typename V> V kaiserRecip(V x)
{
    const V q = rcp(x);
    return (V::broadcast(2.0f) - x * q) * q;
}

// Weights for the index lanes k of a window with N-1 = nm1.
template <typename V> V kaiserWeights(V k, V nm1, V alpha, V g)
{
    const V v = (nm1 - k) * k;
    const V x = bitAndNot(V::broadcast(-0.0f), sqrt(v) * alpha);
    const V t = x * V::broadcast(0.26666668f);
    const V y = t * t;
    V small = V::broadcast(kaiser::i0SmallF32.at[6]);
    small = small * y + V::broadcast(kaiser::i0SmallF32.at[5]);
    small = small * y + V::broadcast(kaiser::i0SmallF32.at[4]);
    small = small * y + V::broadcast(kaiser::i0SmallF32.at[3]);
    small = small * y + V::broadcast(kaiser::i0SmallF32.at[2]);
    small = small * y + V::broadcast(kaiser::i0SmallF32.at[1]);
    small = small * y + V::broadcast(kaiser::i0SmallF32.at[0]);
    const V limit = V::broadcast(kaiser::i0SplitF32);
    const V isSmall = kLess(x, limit);
    V i0 = small;
    if (moveMask(isSmall) != moveMask(kEqual(V::zero(), V::zero())))
    {
        const V x0 = kSelect(kEqual(x, V::zero()), V::broadcast(1.0f), x);
        const V u = kaiserRecip(x0) * limit;
        V large = V::broadcast(kaiser::i0LargeF32.at[8]);
        large = large * u + V::broadcast(kaiser::i0LargeF32.at[7]);
        large = large * u + V::broadcast(kaiser::i0LargeF32.at[6]);
        large = large * u + V::broadcast(kaiser::i0LargeF32.at[5]);
        large = large * u + V::broadcast(kaiser::i0LargeF32.at[4]);
        large = large * u + V::broadcast(kaiser::i0LargeF32.at[3]);
        large = large * u + V::broadcast(kaiser::i0LargeF32.at[2]);
        large = large * u + V::broadcast(kaiser::i0LargeF32.at[1]);
        large = large * u + V::broadcast(kaiser::i0LargeF32.at[0]);
        // e^x = 2^n e^r, n = x log2(e) rounded by the current mode, e^r by the (3,3) Pade quotient.
        const V negative = kLessEq(x, V::broadcast(-87.33650f));
        const V round = kSelect(negative, V::broadcast(-12582912.0f), V::broadcast(12582912.0f));
        const V tr = x * V::broadcast(1.442695f) + round;
        const V n = tr - round;
        const V pow2 = kPow2(tr, negative);
        const V r = (n * V::broadcast(-0.693359375f) + x) + n * V::broadcast(0.00021219444f);
        const V h = r * r + V::broadcast(10.0f);
        const V rh = r * (h + V::broadcast(50.0f));
        const V h12 = V::broadcast(12.0f) * h;
        const V num = rh + h12;
        const V den = h12 - rh;
        const V e = (num * kaiserRecip(den)) * pow2;
        V z = rsqrt(x0);
        z = ((V::broadcast(3.0f) - (z * z) * x) * z) * V::broadcast(0.5f);
        i0 = kSelect(isSmall, small, (z * e) * large);
    }
    return i0 * g;
}

// Classes 0 to 4: ceil(L/8) passes (L = N rounded down to a multiple of 4), four weights per pass applied to
// the front block and, reversed, to the back block.
inline void kaiserFourLanes(const float* srcFront, const float* srcBack, float* dstFront, float* dstBack,
                            int32_t n, float alpha, float g)
{
    const V4f nm1 = V4f::broadcast(static_cast<float>(n) - 1.0f);
    const V4f va = V4f::broadcast(alpha), vg = V4f::broadcast(g), four = V4f::broadcast(4.0f);
    V4f k = lanesOf(0.0f, 1.0f, 2.0f, 3.0f);
    int32_t counter = n & ~3;
    int32_t j = 0;
    do
    {
        const V4f weights = kaiserWeights(k, nm1, va, vg);
        k = k + four;
        // Both blocks are read before either is written: in the last pass they may overlap.
        const V4f f = V4f::loadu(srcFront + j), r = V4f::loadu(srcBack - j - 3);
        (f * weights).storeu(dstFront + j);
        (r * reverse(weights)).storeu(dstBack - j - 3);
        j += 4;
        counter -= 8;
    } while (counter > 0);
}

// Complex elements (both parts take the element's weight): index lanes (k, k, k+1, k+1), two elements per
// end per pass while the counter (N/2, less 2 per pass) stays above 0. No float64 pair and no middle copy:
// the middle element of N mod 4 = 3 is multiplied by its own weight, within rounding 1.
inline void kaiserComplex(const float* srcFront, const float* srcBack, float* dstFront, float* dstBack,
                          int32_t n, float alpha, float g)
{
    const V4f nm1 = V4f::broadcast(static_cast<float>(n) - 1.0f);
    const V4f va = V4f::broadcast(alpha), vg = V4f::broadcast(g), two = V4f::broadcast(2.0f);
    V4f k = lanesOf(0.0f, 0.0f, 1.0f, 1.0f);
    int32_t j = 0;
    for (int32_t counter = n / 2; counter > 0; counter -= 2, j += 4)
    {
        const V4f weights = kaiserWeights(k, nm1, va, vg);
        k = k + two;
        // The back block ends with the element at srcBack: the elements swap, their parts stay in order.
        const V4f f = V4f::loadu(srcFront + j), r = V4f::loadu(srcBack - j - 2);
        (f * weights).storeu(dstFront + j);
        (r * permute<2, 3, 0, 1>(weights)).storeu(dstBack - j - 2);
    }
}
} // namespace
} // namespace vpk::VP_CLASS_NS

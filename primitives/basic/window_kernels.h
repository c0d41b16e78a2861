// Hamming, Hann, Blackman and (classes 0 to 4) Bartlett windows, in place, from both ends toward the
// middle. Only the first one or two cosines come from the runtime; the rest come from float64 three-term
// recurrences over half the window, so element k and element N-1-k always share one weight.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <stdint.h>

#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
// Weights B - C (float64) of the current pair, rounded to float32: the two lanes of the result.
inline void cosPairWeights(V2d pair, V2d vb, float& w0, float& w1)
{
    const V4f w = toFloats(vb - pair);
    w0 = lane0(w);
    w1 = lane0(shuffle<1, 1, 1, 1>(w, w));
}

// B - A cos(k theta): C(k) = A cos(k theta) runs as pairs (C2j, C2j+1), each the z-multiple of the pair
// before minus the one before that, so two weights come from every step and serve both ends.
inline void raisedCosine(const float* srcFront, const float* srcBack, float* dstFront, float* dstBack,
                         int32_t n, double z, double a, double b, double A, double B)
{
    const double c0 = A;
    const double c1 = b * c0 - a;
    const double c2 = b * c1 - c0;
    const double c3 = b * c2 - c1;
    const V2d vb = V2d::broadcast(B), vz = V2d::broadcast(z);
    V2d pair = lanesOf(c0, c1), next = lanesOf(c2, c3);
    const int32_t half = n / 2;
    int32_t k = 0;
    for (; half - k >= 2; k += 2)
    {
        float w0, w1;
        cosPairWeights(pair, vb, w0, w1);
        const float f0 = srcFront[k], f1 = srcFront[k + 1], b0 = srcBack[-k], b1 = srcBack[-k - 1];
        dstFront[k] = f0 * w0;
        dstFront[k + 1] = f1 * w1;
        dstBack[-k] = b0 * w0;
        dstBack[-k - 1] = b1 * w1;
        const V2d after = vz * next - pair;
        pair = next;
        next = after;
    }
    if (half - k == 1)
    {
        float w0, w1;
        cosPairWeights(pair, vb, w0, w1);
        const float f0 = srcFront[k], b0 = srcBack[-k];
        dstFront[k] = f0 * w0;
        dstBack[-k] = b0 * w0;
    }
    if ((n & 1) != 0)
        dstFront[half] = srcFront[half];
}

// Element access for float32 (Width 1) and complex float32 (Width 2, both parts take the element's
// weight) windows that read a source and write a destination (the same array in place). Back pointers
// address the last element; element k of the back end is back - Width * k.
template <int Width>
inline void applyOne(const float* srcFront, const float* srcBack, float* dstFront, float* dstBack, int32_t k,
                     float w)
{
    if constexpr (Width == 1)
    {
        const float f = srcFront[k], r = srcBack[-k];
        dstFront[k] = f * w;
        dstBack[-k] = r * w;
    }
    else
    {
        const V4f vw = V4f::broadcast(w);
        const V4f f = V4f::loadLow64(srcFront + 2 * k), r = V4f::loadLow64(srcBack - 2 * k);
        asInts(f * vw).storeLow64(dstFront + 2 * k);
        asInts(r * vw).storeLow64(dstBack - 2 * k);
    }
}

// Weights w (lanes) of elements k..k+3 at both ends: the back block takes them in reverse element order.
template <int Width>
inline void applyFour(const float* srcFront, const float* srcBack, float* dstFront, float* dstBack, int32_t k,
                      V4f w)
{
    if constexpr (Width == 1)
    {
        const V4f f = V4f::loadu(srcFront + k), r = V4f::loadu(srcBack - k - 3);
        (f * w).storeu(dstFront + k);
        (r * reverse(w)).storeu(dstBack - k - 3);
    }
    else
    {
        const V4f w01 = interleaveLo(w, w), w23 = interleaveHi(w, w);
        const V4f f0 = V4f::loadu(srcFront + 2 * k), f1 = V4f::loadu(srcFront + 2 * k + 4);
        const V4f r1 = V4f::loadu(srcBack - 2 * k - 2), r0 = V4f::loadu(srcBack - 2 * k - 6);
        (f0 * w01).storeu(dstFront + 2 * k);
        (f1 * w23).storeu(dstFront + 2 * k + 4);
        (r1 * permute<2, 3, 0, 1>(w01)).storeu(dstBack - 2 * k - 2);
        (r0 * permute<2, 3, 0, 1>(w23)).storeu(dstBack - 2 * k - 6);
    }
}

// The middle element of an odd length, moved bit for bit.
template <int Width> inline void copyMiddle(const float* srcFront, float* dstFront, int32_t half)
{
    if constexpr (Width == 1)
        storeAny(reinterpret_cast<int32_t*>(dstFront + half),
                 loadAny(reinterpret_cast<const int32_t*>(srcFront + half)));
    else
        V4i::loadLow64(srcFront + 2 * half).storeLow64(dstFront + 2 * half);
}

// Complex raised cosine B - C(k): C(k) = A cos(k theta) by the single-step recurrence C(k+1) = b C(k) -
// C(k-1) from C0 = A, C1 = b A - a, one element per end per step; the middle of odd N is copied.
inline void raisedCosineComplex(const float* srcFront, const float* srcBack, float* dstFront, float* dstBack,
                                int32_t n, double a, double b, double A, double B)
{
    double prev = A, cur = b * A - a;
    const int32_t half = n / 2;
    for (int32_t k = 0; k < half; ++k)
    {
        applyOne<2>(srcFront, srcBack, dstFront, dstBack, k, static_cast<float>(B - prev));
        const double next = b * cur - prev;
        prev = cur;
        cur = next;
    }
    if ((n & 1) != 0)
        copyMiddle<2>(srcFront, dstFront, half);
}

// 0.5 cos(k theta) by the single-step recurrence, one value per call.
struct HalfCosine
{
    double prev, cur, b;
    double take()
    {
        const double out = prev;
        const double after = b * cur - prev;
        prev = cur;
        cur = after;
        return out;
    }
    V4f takeFour()
    {
        const double c0 = take(), c1 = take(), c2 = take(), c3 = take();
        return lowHalves(toFloats(lanesOf(c0, c1)), toFloats(lanesOf(c2, c3)));
    }
};

// w = (0.5 + alpha) - c - 4 alpha c^2 with c = 0.5 cos(k theta), four weights per step for both ends; the
// last 1 to 3 elements per end take theirs from the next four values, with the products in another order.
// The middle of odd N is left to the caller.
template <int Width>
inline void blackman(const float* srcFront, const float* srcBack, float* dstFront, float* dstBack,
                     float alpha, int32_t half, double a, double b)
{
    HalfCosine halfCos{0.5, b * 0.5 - a, b};
    const V4f k1 = V4f::broadcast(0.5f + alpha), k2 = V4f::broadcast(alpha * -4.0f);
    int32_t k = 0;
    for (; half - k >= 4; k += 4)
    {
        const V4f c = halfCos.takeFour();
        const V4f t = k1 - c;
        V4f u = c * c;
        u = u * k2;
        applyFour<Width>(srcFront, srcBack, dstFront, dstBack, k, u + t);
    }
    if (k < half)
    {
        const V4f c = halfCos.takeFour();
        V4f u = k2 * c;
        const V4f t = k1 - c;
        u = u * c;
        float w[4];
        (t + u).storeu(w);
        for (int32_t j = 0; k + j < half; ++j)
            applyOne<Width>(srcFront, srcBack, dstFront, dstBack, k + j, w[j]);
    }
}

inline void blackman(float* front, float* back, float alpha, int32_t half, double a, double b)
{
    blackman<1>(front, back, front, back, alpha, half, a, b);
}

// Triangle 2k/(N-1) over half elements per end, the weights float32 sums. float32: lanes (0, s, 2s, 3s)
// each grown by 4s per block of four. Complex: lanes (0, 0, s, s) for two elements, grown by 2s per 16
// bytes as one running chain, four elements per end per block. Then single steps of s from the lane-0
// value. The middle of odd N is not touched.
template <int Width>
inline void bartlett(const float* srcFront, const float* srcBack, float* dstFront, float* dstBack,
                     int32_t half, float s)
{
    int32_t k = 0;
    float w;
    if constexpr (Width == 1)
    {
        V4f lanes = lanesOf(0.0f * s, 1.0f * s, 2.0f * s, 3.0f * s);
        const V4f step = V4f::broadcast(4.0f * s);
        for (; half - k >= 4; k += 4)
        {
            applyFour<1>(srcFront, srcBack, dstFront, dstBack, k, lanes);
            lanes = lanes + step;
        }
        w = lane0(lanes);
    }
    else
    {
        V4f lanes = lanesOf(0.0f * s, 0.0f * s, 1.0f * s, 1.0f * s);
        const V4f step = V4f::broadcast(2.0f * s);
        for (; half - k >= 4; k += 4)
        {
            const V4f next = lanes + step;
            applyFour<2>(srcFront, srcBack, dstFront, dstBack, k, shuffle<0, 2, 0, 2>(lanes, next));
            lanes = next + step;
        }
        w = lane0(lanes);
    }
    for (; k < half; ++k)
    {
        applyOne<Width>(srcFront, srcBack, dstFront, dstBack, k, w);
        w += s;
    }
}

inline void bartlett(float* front, float* back, int32_t half, float s)
{
    bartlett<1>(front, back, front, back, half, s);
}
} // namespace
} // namespace vpk::VP_CLASS_NS

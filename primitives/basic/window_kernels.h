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

// w = (0.5 + alpha) - c - 4 alpha c^2 with c = 0.5 cos(k theta), four weights per step for both ends.
inline void blackman(float* front, float* back, float alpha, int32_t half, double a, double b)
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
        const V4f w = u + t;
        const V4f f = V4f::loadu(front + k), r = V4f::loadu(back - k - 3);
        (f * w).storeu(front + k);
        (r * reverse(w)).storeu(back - k - 3);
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
        {
            front[k + j] *= w[j];
            back[-k - j] *= w[j];
        }
    }
}

// Triangle 2k/(N-1): float32 lanes (0, s, 2s, 3s) each grown by 4s per block, then single steps of s.
inline void bartlett(float* front, float* back, int32_t half, float s)
{
    V4f lanes = lanesOf(0.0f * s, 1.0f * s, 2.0f * s, 3.0f * s);
    const V4f step = V4f::broadcast(4.0f * s);
    int32_t k = 0;
    for (; half - k >= 4; k += 4)
    {
        const V4f f = V4f::loadu(front + k), r = V4f::loadu(back - k - 3);
        (f * lanes).storeu(front + k);
        (r * reverse(lanes)).storeu(back - k - 3);
        lanes = lanes + step;
    }
    float w = lane0(lanes);
    for (; k < half; ++k)
    {
        front[k] *= w;
        back[-k] *= w;
        w += s;
    }
}
} // namespace
} // namespace vpk::VP_CLASS_NS

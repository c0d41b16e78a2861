// Class-5 Bartlett and Kaiser kernels. Bartlett stores its ends and grows its weights by float32 sums
// whose blocking depends on the length (and, for long windows, on the addresses of both ends). Kaiser
// evaluates eight float32 weights at a time for the whole array, with no float64 pair.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif
#ifndef __AVX__
#error "class-5 kernels need AVX"
#endif

#include <stdint.h>

#include "basic/kaiser_kernels.h"
#include "simd/vec.h"

// The class-5 Bartlett and float32 Kaiser kernels: shapes of their own, besides the kernels every class
// owns (window_entries.h).
extern "C"
{
    void vpk_win_bartlett_f32_avx(float* p, int32_t n);
    void vpk_win_kaiser_f32_avx(const float* srcFront, const float* srcBack, float* dstFront, float* dstBack,
                                int32_t n, float alpha, float g);
}

namespace vpk::VP_CLASS_NS
{
namespace
{
// Lanes s * (first, first+1, ...), each a float32 product.
inline V4f bartlettLanes4(float s, float first)
{
    return lanesOf(first * s, (first + 1.0f) * s, (first + 2.0f) * s, (first + 3.0f) * s);
}

inline V8f bartlettLanes8(float s, float first)
{
    return lanesOf(first * s, (first + 1.0f) * s, (first + 2.0f) * s, (first + 3.0f) * s, (first + 4.0f) * s,
                   (first + 5.0f) * s, (first + 6.0f) * s, (first + 7.0f) * s);
}

// One element per end at a time for k up to last; returns the next weight.
inline float bartlettSingles(float* p, float* back, int32_t& k, int32_t last, float w, float s)
{
    for (; k <= last; ++k)
    {
        p[k] *= w;
        back[-k] *= w;
        w += s;
    }
    return w;
}

// Blocks of four or eight elements per end from k = 1 while a whole block fits below m; returns the
// weight the single steps continue from.
template <typename V, int Lanes>
float bartlettBlocks(float* p, float* back, int32_t& k, int32_t m, float s, V lanes)
{
    const V step = V::broadcast(static_cast<float>(Lanes) * s);
    for (; k + Lanes - 1 <= m - 1; k += Lanes)
    {
        const V f = V::loadu(p + k), r = V::loadu(back - k - (Lanes - 1));
        (f * lanes).storeu(p + k);
        (r * reverse(lanes)).storeu(back - k - (Lanes - 1));
        lanes = lanes + step;
    }
    return lane0(lanes);
}

// Long windows: one end, aligned 16-element passes. dir = +1 walks up from p[first], -1 down from there.
inline float bartlettLongEnd(float* base, int dir, int32_t lead, int32_t m, float s)
{
    float w = s;
    int32_t k = 1;
    for (; k <= lead; ++k)
    {
        base[dir * k] *= w;
        w += s;
    }
    const V8f offsets = bartlettLanes8(s, 0.0f);
    V8f v0 = V8f::broadcast(w) + offsets;
    V8f v1 = V8f::broadcast(w + 8.0f * s) + offsets;
    const V8f step16 = V8f::broadcast(16.0f * s);
    auto apply = [&](int32_t at, V8f lanes)
    {
        if (dir > 0)
            (V8f::loadu(base + at) * lanes).storeu(base + at);
        else
            (V8f::loadu(base - at - 7) * reverse(lanes)).storeu(base - at - 7);
    };
    for (; k + 15 <= m - 1; k += 16)
    {
        apply(k, v0);
        apply(k + 8, v1);
        v0 = v0 + step16;
        v1 = v1 + step16;
    }
    if (k + 7 <= m - 1)
    {
        apply(k, v0);
        v0 = v0 + V8f::broadcast(8.0f * s);
        k += 8;
    }
    w = lane0(v0);
    for (; k <= m - 1; ++k)
    {
        base[dir * k] *= w;
        w += s;
    }
    return w;
}

inline void bartlettAvx(float* p, int32_t n)
{
    p[0] = 0.0f;
    const float s = 2.0f / static_cast<float>(n - 1);
    if (n == 3)
    {
        p[2] = 0.0f;
        return;
    }
    float* back = p + n - 1;
    back[0] = 0.0f;
    const int32_t nm1 = n - 1, m = nm1 / 2;
    int32_t k = 1;
    float w;
    if (nm1 < 18)
        w = bartlettSingles(p, back, k, m - 1, s, s);
    else if (nm1 < 576)
        w = bartlettSingles(p, back, k, m - 1,
                            bartlettBlocks<V4f, 4>(p, back, k, m, s, bartlettLanes4(s, 1.0f)), s);
    else if (nm1 < 928)
        w = bartlettSingles(p, back, k, m - 1,
                            bartlettBlocks<V8f, 8>(p, back, k, m, s, bartlettLanes8(s, 1.0f)), s);
    else
    {
        const int32_t front = static_cast<int32_t>(((32 - (addressOf(p + 1) & 31)) & 31) / 4);
        bartlettLongEnd(p, 1, front == 0 ? 8 : front, m, s);
        w = bartlettLongEnd(back, -1, static_cast<int32_t>((addressOf(back) & 31) / 4), m, s);
    }
    if ((n & 1) == 0)
    {
        p[m] *= w;
        p[n - 1 - m] *= w;
    }
}

inline void kaiserAvx(const float* srcFront, const float* srcBack, float* dstFront, float* dstBack, int32_t n,
                      float alpha, float g)
{
    const V8f nm1 = V8f::broadcast(static_cast<float>(n) - 1.0f);
    const V8f va = V8f::broadcast(alpha), vg = V8f::broadcast(g), eight = V8f::broadcast(8.0f);
    V8f k = lanesOf(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    const int32_t passes = (n & ~15) / 16;
    for (int32_t j = 0; j < passes; ++j)
    {
        const V8f weights = kaiserWeights(k, nm1, va, vg);
        k = k + eight;
        const V8f f = V8f::loadu(srcFront + 8 * j), r = V8f::loadu(srcBack - 8 * j - 7);
        (f * weights).storeu(dstFront + 8 * j);
        (r * reverse(weights)).storeu(dstBack - 8 * j - 7);
    }
    const int32_t rest = (n & 15) / 2, k0 = 8 * passes;
    if (rest > 0)
    {
        alignas(32) float idx[8], w[8], front[8], back[8];
        for (int32_t i = 0; i < 8; ++i)
            idx[i] = static_cast<float>(i < rest ? k0 + i : k0);
        kaiserWeights(V8f::load(idx), nm1, va, vg).storeu(w);
        for (int32_t i = 0; i < rest; ++i)
        {
            front[i] = srcFront[k0 + i];
            back[i] = srcBack[-k0 - i];
        }
        for (int32_t i = 0; i < rest; ++i)
        {
            dstFront[k0 + i] = front[i] * w[i];
            dstBack[-k0 - i] = back[i] * w[i];
        }
    }
    if ((n & 1) != 0)
        dstFront[(n - 1) / 2] = srcFront[(n - 1) / 2];
}
} // namespace
} // namespace vpk::VP_CLASS_NS

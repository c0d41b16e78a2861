// Sum of a float32 array, class 5: its own order of additions. Hint 1 sums blocks of 8192 elements in
// thirty-two float32 lanes (four 8-lane accumulators) and carries each block into four float64 sums; the
// other hints add in float64 over two groups of four accumulators.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif
#ifndef __AVX__
#error "the class-5 sum needs the 256-bit instructions"
#endif

#include "basic/stats_internal.h"
#include "basic/stats_simd.h"

namespace vpk::VP_CLASS_NS
{
// A float32 chain carries at most 256 additions before its block result moves into float64.
inline constexpr int32_t kSumBlockAvx = 0x2000;

inline double sumF64AccAvx(const float* p, int32_t n)
{
    const uintptr_t mis = addressOf(p) & 31;
    const int32_t h = mis == 0 ? 0 : static_cast<int32_t>((32 - mis) / 4);
    double s = 0.0;
    if ((mis & 3) != 0 || n < h + 8)
    {
        for (int32_t i = 0; i < n; ++i)
            s += static_cast<double>(loadAny(p + i));
        return s;
    }
    for (int32_t i = 0; i < h; ++i)
        s += static_cast<double>(loadAny(p + i));
    p += h;
    n -= h;
    double a[4] = {s, 0.0, 0.0, 0.0}, b[4] = {0.0, 0.0, 0.0, 0.0};
    for (; n >= 8; n -= 8, p += 8)
        for (int k = 0; k < 4; ++k)
        {
            a[k] += static_cast<double>(loadAny(p + k));
            b[k] += static_cast<double>(loadAny(p + 4 + k));
        }
    double c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = a[k] + b[k];
    double total = (c[0] + c[2]) + (c[1] + c[3]);
    for (int32_t i = 0; i < n; ++i)
        total += static_cast<double>(loadAny(p + i));
    return total;
}

// Sums r (below 8192) elements from a 32-byte aligned p into the lanes of S and adds S[k] + S[k+4] (in
// float64) to d[k]; with r = 8192 this is one full block.
inline void sumBlockAvx(const float*& p, int32_t r, double d[4])
{
    V8f b0 = V8f::zero(), b1 = b0, b2 = b0, b3 = b0;
    for (; r >= 32; r -= 32, p += 32)
    {
        b0 = b0 + V8f::load(p);
        b1 = b1 + V8f::load(p + 8);
        b2 = b2 + V8f::load(p + 16);
        b3 = b3 + V8f::load(p + 24);
    }
    V8f pSum = b0 + b2, qSum = b1 + b3;
    if (r & 16)
    {
        pSum = pSum + V8f::load(p);
        qSum = qSum + V8f::load(p + 8);
        p += 16;
    }
    V8f s = pSum + qSum;
    if (r & 8)
    {
        s = s + V8f::load(p);
        p += 8;
    }
    alignas(32) float lanes[8];
    s.store(lanes);
    if (r & 4)
    {
        for (int k = 0; k < 4; ++k)
            lanes[k] += p[k];
        p += 4;
    }
    if (r & 2)
    {
        lanes[0] += p[0];
        lanes[1] += p[1];
        p += 2;
    }
    if (r & 1)
    {
        lanes[0] += p[0];
        p += 1;
    }
    for (int k = 0; k < 4; ++k)
        d[k] += static_cast<double>(lanes[k]) + static_cast<double>(lanes[k + 4]);
}

inline double sumBlockedAvx(const float* p, int32_t n)
{
    const uintptr_t mis = addressOf(p) & 31;
    if ((mis & 3) != 0)
        return sumF64AccAvx(p, n);
    double d[4] = {0.0, 0.0, 0.0, 0.0};
    if (mis != 0)
    {
        int32_t h = static_cast<int32_t>(8 - mis / 4);
        if (h > n)
            h = n;
        float head = 0.0f;
        for (int32_t i = 0; i < h; ++i)
            head += p[i];
        d[0] = static_cast<double>(head);
        p += h;
        n -= h;
    }
    for (; n >= kSumBlockAvx; n -= kSumBlockAvx)
        sumBlockAvx(p, kSumBlockAvx, d);
    sumBlockAvx(p, n, d);
    return (d[0] + d[1]) + (d[2] + d[3]);
}
} // namespace vpk::VP_CLASS_NS

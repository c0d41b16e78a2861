// Sum of a float32 array, classes 0 to 4. The order of additions is part of the result: hint 1 sums
// blocks of 32768 elements in sixteen float32 lanes and carries each block's two partial sums into float64;
// the other hints add every element in float64 over eight accumulators.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include "basic/stats_internal.h"
#include "basic/stats_simd.h"

namespace vpk::VP_CLASS_NS
{
// A float32 chain carries at most 2048 additions before its block result moves into float64.
inline constexpr int32_t kSumBlock = 0x8000;

// Templates stay local to the including file: the name of a weak copy would start with its return type,
// not with the class namespace.
namespace
{
template <bool Aligned> inline V4f sumQuad(const float* p)
{
    return Aligned ? V4f::load(p) : V4f::loadu(p);
}

template <bool Aligned> inline void sumBlockStep(const float*& p, int32_t m, float partial[2])
{
    V4f s = V4f::zero();
    if (m >= 16)
    {
        V4f a0 = V4f::zero(), a1 = a0, a2 = a0, a3 = a0;
        for (; m >= 16; m -= 16, p += 16)
        {
            a0 = a0 + sumQuad<Aligned>(p);
            a1 = a1 + sumQuad<Aligned>(p + 4);
            a2 = a2 + sumQuad<Aligned>(p + 8);
            a3 = a3 + sumQuad<Aligned>(p + 12);
        }
        s = (a0 + a2) + (a1 + a3);
    }
    for (; m >= 4; m -= 4, p += 4)
        s = s + sumQuad<Aligned>(p);
    if (m >= 2)
    {
        s = s + ldPair(p);
        p += 2;
        m -= 2;
    }
    if (m == 1)
    {
        s = s + ldLane0(p);
        p += 1;
    }
    partial[0] = lane(s, 0) + lane(s, 2);
    partial[1] = lane(s, 1) + lane(s, 3);
}
} // namespace

inline void sumBlockStepAny(const float*& p, int32_t m, float partial[2])
{
    if ((addressOf(p) & 15) == 0)
        sumBlockStep<true>(p, m, partial);
    else
        sumBlockStep<false>(p, m, partial);
}

inline double sumBlocked(const float* p, int32_t n)
{
    double d0 = 0.0, d1 = 0.0;
    // Elements whose address lies 4 to 15 bytes past a 16-byte boundary go straight into float64.
    for (; n > 0 && (addressOf(p) & 15) >= 4; --n, ++p)
        d0 += static_cast<double>(loadAny(p));
    if (n == 0)
        return d0 + d1;
    float partial[2];
    for (; n >= kSumBlock; n -= kSumBlock)
    {
        sumBlockStepAny(p, kSumBlock, partial);
        d0 += static_cast<double>(partial[0]);
        d1 += static_cast<double>(partial[1]);
    }
    sumBlockStepAny(p, n, partial);
    d0 += static_cast<double>(partial[0]);
    d1 += static_cast<double>(partial[1]);
    return d0 + d1;
}

inline double sumF64Acc(const float* p, int32_t n)
{
    double a[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    if ((addressOf(p) & 7) != 0)
    {
        a[0] += static_cast<double>(loadAny(p));
        ++p;
        if (--n == 0)
            return a[0];
    }
    if (n >= 8)
    {
        for (; n >= 8; n -= 8, p += 8)
            for (int i = 0; i < 8; ++i)
                a[i] += static_cast<double>(loadAny(p + i));
        for (int i = 0; i < 4; ++i)
            a[i] += a[i + 4];
    }
    if (n >= 4)
    {
        for (int i = 0; i < 4; ++i)
            a[i] += static_cast<double>(loadAny(p + i));
        p += 4;
        n -= 4;
    }
    if (n >= 2)
    {
        a[0] += static_cast<double>(loadAny(p));
        a[1] += static_cast<double>(loadAny(p + 1));
        p += 2;
        n -= 2;
    }
    if (n == 1)
        a[0] += static_cast<double>(loadAny(p));
    return (a[0] + a[2]) + (a[1] + a[3]);
}
} // namespace vpk::VP_CLASS_NS

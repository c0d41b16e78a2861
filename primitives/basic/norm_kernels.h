// Sum of squares behind the L2 norm. The accumulation pattern (two groups of four float32 lanes, a head
// that brings the source to 16 bytes, a fixed reduction order) fixes the rounding, so every class gives the
// same bits.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include "basic/stats_internal.h"
#include "basic/stats_simd.h"

namespace vpk::VP_CLASS_NS
{
inline V4f squares(V4f x)
{
    return x * x;
}

// Templates stay local to the including file: the name of a weak copy would start with its return type,
// not with the class namespace.
namespace
{
template <bool Aligned> inline V4f loadQuad(const float* p)
{
    return Aligned ? V4f::load(p) : V4f::loadu(p);
}

template <bool Aligned> inline float sumSquaresBody(const float* p, uint32_t n, V4f a)
{
    V4f b = V4f::zero();
    for (; n >= 8; n -= 8, p += 8)
    {
        a = a + squares(loadQuad<Aligned>(p));
        b = b + squares(loadQuad<Aligned>(p + 4));
    }
    if (n >= 4)
    {
        a = a + squares(V4f::loadu(p));
        p += 4;
        n -= 4;
    }
    if (n >= 2)
    {
        a = a + squares(ldPair(p));
        p += 2;
        n -= 2;
    }
    if (n == 1)
        a = a + squares(ldLane0(p));
    const V4f l = a + b;
    return (lane(l, 1) + lane(l, 3)) + (lane(l, 0) + lane(l, 2));
}
} // namespace

inline float sumSquares(const float* p, uint32_t n)
{
    const uintptr_t mis = addressOf(p) & 15;
    if ((mis & 3) != 0)
        return sumSquaresBody<false>(p, n, V4f::zero());
    if (mis == 0)
        return sumSquaresBody<true>(p, n, V4f::zero());
    // h elements up to the 16-byte boundary come first, but only when more than h are given; otherwise all
    // of them take the tail steps.
    const uint32_t h = static_cast<uint32_t>((16 - mis) / 4);
    if (n <= h)
        return sumSquaresBody<false>(p, n, V4f::zero());
    V4f a = V4f::zero();
    if (h >= 2)
    {
        a = a + squares(ldPair(p));
        if (h == 3)
            a = a + squares(ldLane0(p + 2));
    }
    else
    {
        a = a + squares(ldLane0(p));
    }
    return sumSquaresBody<true>(p + h, n - h, a);
}
} // namespace vpk::VP_CLASS_NS

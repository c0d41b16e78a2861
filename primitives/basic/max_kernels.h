// Signed maximum of a float32 array. Every comparison keeps the running value only when it is strictly
// greater than the newcomer (the processor's max rule with the running value first), so the order in which
// elements meet the running values decides what NaNs and signed zeros give; that order is fixed here.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include "basic/stats_internal.h"
#include "basic/stats_simd.h"

namespace vpk::VP_CLASS_NS
{
inline float maxRule(float running, float newcomer)
{
    return running > newcomer ? running : newcomer;
}

inline float maxReduce(V4f r)
{
    const float t0 = maxRule(lane(r, 0), lane(r, 2));
    const float t1 = maxRule(lane(r, 1), lane(r, 3));
    return maxRule(t0, t1);
}

inline float maxTail(float r, const float* p, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        r = maxRule(r, loadAny(p + i));
    return r;
}

inline float maxOf(const float* p, int32_t n)
{
    V4f r = V4f::broadcast(loadAny(p));
    if ((addressOf(p) & 3) != 0)
    {
        for (; n >= 4; n -= 4, p += 4)
            r = max(r, V4f::loadu(p));
        return maxTail(maxReduce(r), p, n);
    }
    if ((addressOf(p) & 15) != 0)
    {
        float r0 = lane(r, 0);
        for (; n > 0 && (addressOf(p) & 15) != 0; --n, ++p)
            r0 = maxRule(r0, *p);
        if (n == 0)
            return r0;
        r = replaceLane0(r, V4f::lane0Only(r0));
    }
    if ((addressOf(p) & 31) == 16)
    {
        if (n < 4)
            return maxTail(lane(r, 0), p, n);
        r = max(r, V4f::load(p));
        p += 4;
        n -= 4;
    }
    if (n >= 16)
    {
        V4f m0 = r, m1 = r, m2 = r, m3 = r;
        for (; n >= 16; n -= 16, p += 16)
        {
            m0 = max(m0, V4f::load(p));
            m1 = max(m1, V4f::load(p + 4));
            m2 = max(m2, V4f::load(p + 8));
            m3 = max(m3, V4f::load(p + 12));
        }
        m0 = max(m0, m2);
        m1 = max(m1, m3);
        r = max(m0, m1);
    }
    for (; n >= 4; n -= 4, p += 4)
        r = max(r, V4f::load(p));
    return maxTail(maxReduce(r), p, n);
}
} // namespace vpk::VP_CLASS_NS

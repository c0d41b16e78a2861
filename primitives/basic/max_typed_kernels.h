// Maxima of float64 and int16 arrays beside the float32 maximum, the same code in every class. The float64
// maximum keeps the float32 rule (the running value stays only when strictly greater than the newcomer), so
// the order in which elements meet the running values, fixed here, decides what NaNs and signed zeros give.
// The int16 maximum has no such cases: any order gives the same result.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>

#include "basic/stats_simd.h"

namespace vpk::VP_CLASS_NS
{
namespace max_typed
{
template <bool Aligned> inline V2d load2(const double* p)
{
    return Aligned ? V2d::load(p) : V2d::loadu(p);
}

// Four running pairs over groups of 8, folded as max(max(M0, M1), max(M2, M3)), then pairs, then a last
// element into lane 0.
template <bool Aligned> inline V2d maxF64Body(const double* p, int32_t n, V2d r)
{
    V2d m0 = r, m1 = r, m2 = r, m3 = r;
    for (; n >= 8; n -= 8, p += 8)
    {
        m0 = max(m0, load2<Aligned>(p));
        m1 = max(m1, load2<Aligned>(p + 2));
        m2 = max(m2, load2<Aligned>(p + 4));
        m3 = max(m3, load2<Aligned>(p + 6));
    }
    r = max(max(m0, m1), max(m2, m3));
    for (; n >= 2; n -= 2, p += 2)
        r = max(r, load2<Aligned>(p));
    if (n == 1)
        r = maxLane0(r, V2d::loadLane0(p));
    return r;
}

inline double maxF64(const double* p, int32_t n)
{
    V2d r = V2d::broadcast(loadAny(p));
    // 8 past a boundary: the first element is already in both lanes.
    if ((addressOf(p) & 15) == 8)
    {
        ++p;
        --n;
    }
    r = (addressOf(p) & 15) == 0 ? maxF64Body<true>(p, n, r) : maxF64Body<false>(p, n, r);
    // Lane 1 is the running value, lane 0 the newcomer.
    const double l0 = lane0(r), l1 = lane0(interleaveHi(r, r));
    return l1 > l0 ? l1 : l0;
}

inline V4i load8(const int16_t* p)
{
    return V4i::loadu(p);
}

template <bool Aligned> inline V4i load8At(const int16_t* p)
{
    return Aligned ? V4i::load(p) : load8(p);
}

inline int16_t maxLanes(V4i v)
{
    v = max16(v, permute<2, 3, 0, 1>(v));
    v = max16(v, permute<1, 0, 3, 2>(v));
    v = max16(v, permuteLow16<1, 0, 3, 2>(v));
    return static_cast<int16_t>(lane0(v));
}

// From p on (n at least 8 elements left, counting from the start `begin`): running vectors over groups of
// 32, then 16 and 8; the last 8 elements of the array are read again, overlapping.
template <bool Aligned> inline V4i maxS16Body(const int16_t* p, int32_t n, V4i r, const int16_t* end)
{
    if (n >= 32)
    {
        V4i m0 = r, m1 = r, m2 = r, m3 = r;
        for (; n >= 32; n -= 32, p += 32)
        {
            m0 = max16(m0, load8At<Aligned>(p));
            m1 = max16(m1, load8At<Aligned>(p + 8));
            m2 = max16(m2, load8At<Aligned>(p + 16));
            m3 = max16(m3, load8At<Aligned>(p + 24));
        }
        r = max16(max16(m0, m1), max16(m2, m3));
    }
    if (n >= 16)
    {
        r = max16(r, max16(load8At<Aligned>(p), load8At<Aligned>(p + 8)));
        p += 16;
        n -= 16;
    }
    if (n >= 8)
        r = max16(r, load8At<Aligned>(p));
    return max16(r, load8(end - 8));
}

inline int16_t maxS16(const int16_t* p, int32_t n)
{
    const int16_t* end = p + n;
    if (n >= 8)
    {
        const V4i r = load8(p);
        if ((addressOf(p) & 1) != 0)
            return maxLanes(maxS16Body<false>(p + 8, n - 8, r, end));
        // The first 8 elements cover those before the next 16-byte boundary.
        const int32_t skip = static_cast<int32_t>(((16 - (addressOf(p) & 15)) & 15) / 2);
        return maxLanes(maxS16Body<true>(p + skip, n - skip, r, end));
    }
    if (n >= 4)
    {
        const V4i m = max16(V4i::loadLow64(p), V4i::loadLow64(end - 4));
        return maxLanes(interleaveLo64(m, m));
    }
    if (n >= 2)
    {
        const V4i m = max16(V4i::lane0Only(loadAny(reinterpret_cast<const int32_t*>(p))),
                            V4i::lane0Only(loadAny(reinterpret_cast<const int32_t*>(end - 2))));
        return maxLanes(permute<0, 0, 0, 0>(m));
    }
    return loadAny(p);
}
} // namespace max_typed
} // namespace vpk::VP_CLASS_NS

// Maxima of float64 and int16 arrays beside the float32 maximum, the same code in every class. The float64
// maximum keeps the float32 rule (the running value stays only when strictly greater than the newcomer), so
// the order in which elements meet the running values, fixed here, decides what NaNs and signed zeros give.
// The int16 maximum has no such cases: any order gives the same result.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <emmintrin.h>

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
    const double l0 = _mm_cvtsd_f64(r.v), l1 = _mm_cvtsd_f64(_mm_unpackhi_pd(r.v, r.v));
    return l1 > l0 ? l1 : l0;
}

inline __m128i load8(const int16_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

template <bool Aligned> inline __m128i load8At(const int16_t* p)
{
    return Aligned ? _mm_load_si128(reinterpret_cast<const __m128i*>(p)) : load8(p);
}

inline int16_t maxLanes(__m128i v)
{
    v = _mm_max_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_max_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    v = _mm_max_epi16(v, _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<int16_t>(_mm_cvtsi128_si32(v));
}

// From p on (n at least 8 elements left, counting from the start `begin`): running vectors over groups of
// 32, then 16 and 8; the last 8 elements of the array are read again, overlapping.
template <bool Aligned> inline __m128i maxS16Body(const int16_t* p, int32_t n, __m128i r, const int16_t* end)
{
    if (n >= 32)
    {
        __m128i m0 = r, m1 = r, m2 = r, m3 = r;
        for (; n >= 32; n -= 32, p += 32)
        {
            m0 = _mm_max_epi16(m0, load8At<Aligned>(p));
            m1 = _mm_max_epi16(m1, load8At<Aligned>(p + 8));
            m2 = _mm_max_epi16(m2, load8At<Aligned>(p + 16));
            m3 = _mm_max_epi16(m3, load8At<Aligned>(p + 24));
        }
        r = _mm_max_epi16(_mm_max_epi16(m0, m1), _mm_max_epi16(m2, m3));
    }
    if (n >= 16)
    {
        r = _mm_max_epi16(r, _mm_max_epi16(load8At<Aligned>(p), load8At<Aligned>(p + 8)));
        p += 16;
        n -= 16;
    }
    if (n >= 8)
        r = _mm_max_epi16(r, load8At<Aligned>(p));
    return _mm_max_epi16(r, load8(end - 8));
}

inline int16_t maxS16(const int16_t* p, int32_t n)
{
    const int16_t* end = p + n;
    if (n >= 8)
    {
        const __m128i r = load8(p);
        if ((addressOf(p) & 1) != 0)
            return maxLanes(maxS16Body<false>(p + 8, n - 8, r, end));
        // The first 8 elements cover those before the next 16-byte boundary.
        const int32_t skip = static_cast<int32_t>(((16 - (addressOf(p) & 15)) & 15) / 2);
        return maxLanes(maxS16Body<true>(p + skip, n - skip, r, end));
    }
    if (n >= 4)
    {
        const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(end - 4));
        const __m128i m = _mm_max_epi16(first, last);
        return maxLanes(_mm_unpacklo_epi64(m, m));
    }
    if (n >= 2)
    {
        const __m128i m =
            _mm_max_epi16(_mm_cvtsi32_si128(loadAny(reinterpret_cast<const int32_t*>(p))),
                          _mm_cvtsi32_si128(loadAny(reinterpret_cast<const int32_t*>(end - 2))));
        return maxLanes(_mm_shuffle_epi32(m, 0));
    }
    return loadAny(p);
}
} // namespace max_typed
} // namespace vpk::VP_CLASS_NS

// Magnitudes computed in float64 with the correctly rounded square root: complex float64 (interleaved or as
// two arrays) and scaled complex int32. Every element takes the same operations on every path (first
// part squared plus second part squared, then the root), so the layout never changes a bit.
#pragma once

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
inline V2d magnitudesF64(V2d first, V2d second)
{
    return sqrt(first * first + second * second);
}

// c64 source: one element first when the destination is 8 modulo 16, then pairs, then one.
inline void magnitudeC64(const double* s, double* d, int32_t n)
{
    auto one = [&](int32_t k)
    {
        const V2d c = V2d::loadu(s + 2 * k);
        magnitudesF64(c, swapLanes(c)).storeLane0(d + k);
    };
    int32_t i = 0;
    if (addressOf(d) % 16 == 8)
        one(i++);
    for (; n - i >= 2; i += 2)
    {
        const V2d c0 = V2d::loadu(s + 2 * i), c1 = V2d::loadu(s + 2 * i + 2);
        magnitudesF64(interleaveLo(c0, c1), interleaveHi(c0, c1)).storeu(d + i);
    }
    if (i < n)
        one(i);
}

// Separate parts: the sources are exchanged when the first is not 8-byte aligned (so the squares are added
// in the other order); one element first when the first source is 8 modulo 16, then pairs, then one.
inline void magnitudeSplitF64(const double* re, const double* im, double* d, int32_t n)
{
    const double* a = isAligned(re, 8) ? re : im;
    const double* b = a == re ? im : re;
    auto one = [&](int32_t k)
    { magnitudesF64(V2d::loadLane0(a + k), V2d::loadLane0(b + k)).storeLane0(d + k); };
    int32_t i = 0;
    if (addressOf(a) % 16 == 8)
        one(i++);
    for (; n - i >= 2; i += 2)
        magnitudesF64(V2d::loadu(a + i), V2d::loadu(b + i)).storeu(d + i);
    if (i < n)
        one(i);
}

// Scaled complex int32: sqrt(re^2 + im^2) * 2^-scale, limited to 2147483647, rounded to the nearest
// integer (ties to even) whatever the caller's rounding mode. Magnitudes stay below 2^32, so scales beyond
// +-100 give the results of +-100 (all saturated, or all zero): the factor stays an exact normal double.
inline V2d scaleFactor(int32_t scale)
{
    const int32_t e = scale > 100 ? 100 : scale < -100 ? -100 : scale;
    return V2d::splatBits(static_cast<uint64_t>(1023 - e) << 52);
}

inline V4i magnitudesCs32(V4i pairs, V2d factor)
{
    const V4i parts = permute<0, 2, 1, 3>(pairs); // re0 re1 im0 im1
    const V2d m = magnitudesF64(toDoubles(parts), toDoubles(permute<2, 3, 2, 3>(parts))) * factor;
    return roundToInts(min(m, V2d::broadcast(2147483647.0)));
}

// Runs body under round to nearest, restoring the caller's rounding bits (and no other) afterwards.
template <typename Body> inline void withNearestRounding(Body body)
{
    const unsigned csr = _mm_getcsr();
    if ((csr & 0x6000u) != 0)
        _mm_setcsr(csr & ~0x6000u);
    body();
    if ((csr & 0x6000u) != 0)
        _mm_setcsr((_mm_getcsr() & ~0x6000u) | (csr & 0x6000u));
}

inline void magnitudeScaledCs32(const int32_t* s, int32_t* d, int32_t n, int32_t scale)
{
    withNearestRounding(
        [&]
        {
            const V2d factor = scaleFactor(scale);
            int32_t i = 0;
            for (; n - i >= 2; i += 2)
                magnitudesCs32(V4i::loadu(s + 2 * i), factor).storeLow64(d + i);
            if (i < n)
                storeAny(d + i, lane0(magnitudesCs32(V4i::loadLow64(s + 2 * i), factor)));
        });
}
} // namespace
} // namespace vpk::VP_CLASS_NS

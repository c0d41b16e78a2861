// Magnitude of complex float32 values: s = re^2 + im^2 in float32, then one Newton step on the
// reciprocal-square-root estimate. A group of eight with any sum at or below the smallest normal value,
// NaN or infinite takes the correctly rounded root for all eight, where the estimate cannot serve.
#pragma once

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
inline V4f magRefine(V4f s)
{
    const V4f y = rsqrt(s);
    const V4f t = s * y;
    const V4f u = y * t;
    const V4f v = t * V4f::splatBits(0xbf000000u);
    return v * (u - V4f::splatBits(0x40400000u));
}

// Sums of squares of four complex values held in two vectors (re0 im0 re1 im1), (re2 im2 re3 im3).
inline V4f magSums(V4f c0, V4f c1)
{
    const V4f p0 = c0 * c0, p1 = c1 * c1;
    return evenLanes(p0, p1) + oddLanes(p0, p1);
}

// Whether any lane is at most FLT_MIN, NaN or +infinity.
inline bool magNeedsExact(V4f s)
{
    const V4f bad = bitOr(cmpNotGt(s, V4f::splatBits(0x00800000u)), cmpEq(s, V4f::splatBits(0x7f800000u)));
    return moveMask(bad) != 0;
}

inline void magGroup(V4f c0, V4f c1, V4f c2, V4f c3, V4f& r0, V4f& r1)
{
    const V4f s0 = magSums(c0, c1), s1 = magSums(c2, c3);
    if (magNeedsExact(s0) || magNeedsExact(s1))
    {
        r0 = sqrt(s0);
        r1 = sqrt(s1);
    }
    else
    {
        r0 = magRefine(s0);
        r1 = magRefine(s1);
    }
}

// A destination at 4, 8 or 12 modulo 16 reaches 16-byte alignment by single elements; one at an address
// that is not a multiple of 4 never does and starts with the groups.
inline bool magSingleFirst(const float* d)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(d) & 15;
    return a != 0 && (a & 3) == 0;
}

// src holds 2n floats. Single elements until the destination is 16-byte aligned (exact below FLT_MIN, for
// NaN and +inf, refined otherwise), groups of 8, then the tail as one group padded with its own elements.
inline void magnitudeKernel(const float* src, float* dst, int32_t n)
{
    int32_t i = 0;
    while (i < n && magSingleFirst(dst + i))
    {
        const V4f re = V4f::loadLane0(src + 2 * i), im = V4f::loadLane0(src + 2 * i + 1);
        const V4f s = addLane0(mulLane0(re, re), mulLane0(im, im));
        const float sv = lane0(s);
        const bool exact = !(sv >= floatOf(0x00800000u)) || sv == floatOf(0x7f800000u);
        (exact ? sqrtLane0(s) : magRefine(s)).storeLane0(dst + i);
        ++i;
    }
    for (; n - i >= 8; i += 8)
    {
        const float* p = src + 2 * i;
        V4f r0, r1;
        magGroup(V4f::loadu(p), V4f::loadu(p + 4), V4f::loadu(p + 8), V4f::loadu(p + 12), r0, r1);
        r0.storeu(dst + i);
        r1.storeu(dst + i + 4);
    }
    const int32_t rest = n - i;
    if (rest > 0)
    {
        alignas(16) float in[16], out[8];
        for (int32_t j = 0; j < 8; ++j)
        {
            const int32_t from = j < rest ? j : j % rest;
            in[2 * j] = loadAny(src + 2 * (i + from));
            in[2 * j + 1] = loadAny(src + 2 * (i + from) + 1);
        }
        V4f r0, r1;
        magGroup(V4f::load(in), V4f::load(in + 4), V4f::load(in + 8), V4f::load(in + 12), r0, r1);
        r0.store(out);
        r1.store(out + 4);
        for (int32_t j = 0; j < rest; ++j)
            storeAny(dst + i + j, out[j]);
    }
}
} // namespace
} // namespace vpk::VP_CLASS_NS

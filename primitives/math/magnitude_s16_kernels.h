// Scaled magnitudes of complex int16 values (interleaved or as two arrays) as int16: sqrt(re^2 + im^2) *
// 2^-scale rounded to the nearest integer, ties to even, saturated to 32767. The sum of squares is an exact
// integer below 2^31 (or exactly 2^31), so its float64 root, scaled by an exact power of two, is never
// rounded across a half-integer: rounding it to nearest gives the exactly rounded result, and an exact tie
// (a perfect square) stays exact. Computed under round to nearest whatever the caller's mode.
#pragma once

#include "core/class_name.h"
#include "math/magnitude_f64_kernels.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
// Two sums of squares (int32 lanes 0 and 1; 0x80000000 stands for 2^31) to their scaled, rounded roots.
inline V4i scaledRoots(V4i sums, V2d factor)
{
    const V2d s = bitAnd(toDoubles(sums), V2d::splatBits(0x7fffffffffffffffull));
    return roundToInts(min(sqrt(s) * factor, V2d::broadcast(32767.0)));
}

// Four cs16 elements, one per int32 lane, to four int16 results in the low 64 bits.
inline V4i scaledMagnitudes4(V4i c, V2d factor)
{
    const V4i sums = multiplyAddPairs16(c, c);
    const V4i r = interleaveLo64(scaledRoots(sums, factor), scaledRoots(permute<2, 3, 2, 3>(sums), factor));
    return packSaturate16(r, r);
}

inline int16_t scaledMagnitudeOne(int32_t pair, V2d factor)
{
    return static_cast<int16_t>(lane0(scaledMagnitudes4(V4i::lane0Only(pair), factor)));
}

// Single elements until the source is 16-byte aligned, groups of 4, then single elements.
inline void magnitudeScaledCs16(const int16_t* s, int16_t* d, int32_t n, int32_t scale)
{
    withNearestRounding(
        [&]
        {
            const V2d factor = scaleFactor(scale);
            auto one = [&](int32_t k) {
                storeAny(d + k,
                         scaledMagnitudeOne(loadAny(reinterpret_cast<const int32_t*>(s + 2 * k)), factor));
            };
            int32_t i = 0;
            for (; i < n && !isAligned(s + 2 * i, 16); ++i)
                one(i);
            for (; n - i >= 4; i += 4)
                scaledMagnitudes4(V4i::loadu(s + 2 * i), factor).storeLow64(d + i);
            for (; i < n; ++i)
                one(i);
        });
}

// The same from two arrays, the pairs formed in registers (the sum does not depend on their order).
inline void magnitudeSplitScaledS16(const int16_t* re, const int16_t* im, int16_t* d, int32_t n,
                                    int32_t scale)
{
    withNearestRounding(
        [&]
        {
            const V2d factor = scaleFactor(scale);
            int32_t i = 0;
            for (; n - i >= 4; i += 4)
                scaledMagnitudes4(interleaveLo16(V4i::loadLow64(re + i), V4i::loadLow64(im + i)), factor)
                    .storeLow64(d + i);
            for (; i < n; ++i)
            {
                const uint32_t pair = static_cast<uint16_t>(loadAny(re + i)) |
                                      (static_cast<uint32_t>(static_cast<uint16_t>(loadAny(im + i))) << 16);
                storeAny(d + i, scaledMagnitudeOne(static_cast<int32_t>(pair), factor));
            }
        });
}
} // namespace
} // namespace vpk::VP_CLASS_NS

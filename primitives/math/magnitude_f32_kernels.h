// Magnitudes in float32 from the reciprocal-square-root estimate and one Newton step, t * ((3 - y t) * 0.5)
// with t = s y: complex float32 given as two arrays, and complex int16 (whose sums of squares are exact
// integers). Every lane follows its own rule, so the grouping never changes a bit.
#pragma once

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
inline V4f newtonRoot(V4f s, V4f y)
{
    const V4f t = s * y;
    return t * ((V4f::splatBits(0x40400000u) - y * t) * V4f::splatBits(0x3f000000u));
}

// Sums in [FLT_MIN, +inf) take the refined estimate. The estimate cannot serve the others: a sum that
// overflowed to +infinity would give inf * 0 = NaN and a denormal sum an infinite estimate, so those
// lanes (and zero and NaN sums, where the root gives the same 0 and NaN) take the correctly rounded root.
inline V4f splitMagnitudes(V4f re, V4f im)
{
    const V4f s = re * re + im * im;
    const V4f ordinary =
        bitAnd(cmpNotLt(s, V4f::splatBits(0x00800000u)), cmpLt(s, V4f::splatBits(0x7f800000u)));
    const V4f safe = select(ordinary, s, V4f::splatBits(0x40400000u));
    return select(ordinary, newtonRoot(safe, rsqrt(safe)), sqrt(s));
}

// Head until the destination is 16-byte aligned, groups of 8, then 4, then single elements.
template <typename Group, typename One>
inline void magnitudeLoopF32(float* d, int32_t n, Group group, One one)
{
    int32_t i = 0;
    for (; i < n && !isAligned(d + i, 16); ++i)
        one(i);
    for (; n - i >= 8; i += 8)
    {
        group(i);
        group(i + 4);
    }
    if (n - i >= 4)
    {
        group(i);
        i += 4;
    }
    for (; i < n; ++i)
        one(i);
}

inline void magnitudeSplitF32(const float* re, const float* im, float* d, int32_t n)
{
    magnitudeLoopF32(
        d, n, [&](int32_t k) { splitMagnitudes(V4f::loadu(re + k), V4f::loadu(im + k)).storeu(d + k); },
        [&](int32_t k)
        { splitMagnitudes(V4f::loadLane0(re + k), V4f::loadLane0(im + k)).storeLane0(d + k); });
}

// Four cs16 elements (one per int32 lane): s = re^2 + im^2 exactly; the one sum that wraps, from
// (-32768, -32768), is 2^31, restored by clearing the sign of its conversion. A zero sum gives 0 (the
// estimate is taken of 0.5 in its place).
inline V4f cs16Magnitudes(V4i c)
{
    const V4f s = bitAnd(toFloats(multiplyAddPairs16(c, c)), V4f::splatBits(0x7fffffffu));
    const V4f zero = cmpEq(s, V4f::zero());
    const V4f y = rsqrt(select(zero, V4f::splatBits(0x3f000000u), s));
    return newtonRoot(s, y);
}

inline void magnitudeCs16F32(const int16_t* s, float* d, int32_t n)
{
    magnitudeLoopF32(
        d, n, [&](int32_t k) { cs16Magnitudes(V4i::loadu(s + 2 * k)).storeu(d + k); },
        [&](int32_t k)
        {
            int32_t pair;
            std::memcpy(&pair, s + 2 * k, 4);
            cs16Magnitudes(V4i::lane0Only(pair)).storeLane0(d + k);
        });
}
} // namespace
} // namespace vpk::VP_CLASS_NS

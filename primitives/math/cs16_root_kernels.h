// Principal square roots of complex int16 elements scaled by 2^-s, in float64: |z| from the exact integer
// sum of squares, c = 2^(-1-2s) built from its exponent field, both parts of an element side by side in one
// V2d. The direct form takes two real roots, sqrt((|z| + re) c) and sqrt((|z| - re) c); the clamped form one
// root t = sqrt((|z| + |re|) c) and one division |im| c / t, and limits both parts to the int32 range before
// the conversion. Both forms limit the parts to the int32 range before the conversion (a positive root too
// large for int16 saturates to 32767, not to the conversion's -2^31). Conversions round by the MXCSR mode;
// packing saturates to int16. Scales beyond +-100 act as +-100: every non-zero root is then below 2^-90 or
// above 2^31 either way, so no rounding mode can tell them apart, and c stays a normal number.
#pragma once

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
namespace cs16r
{
inline V2d scaleFactor(int32_t s)
{
    const int64_t limited = s < -100 ? -100 : (s > 100 ? 100 : s);
    return V2d::splatBits(static_cast<uint64_t>(1022 - 2 * limited) << 52);
}

// (re, im) as int32 lanes 0 and 1 (and |z| as a float64 pair).
inline V2d magnitude(int32_t re, int32_t im)
{
    const int64_t sum = int64_t{re} * re + int64_t{im} * im;
    return sqrt(V2d::broadcast(static_cast<double>(sum)));
}

inline void store(int16_t* d, V2d parts)
{
    alignas(16) int16_t r[8];
    const V4i i = roundToInts(parts);
    packSaturate16(i, i).storeLow64(r);
    storeAny(d, r[0]);
    storeAny(d + 1, r[1]);
}

template <bool Clamped> inline void kernel(const int16_t* src, int16_t* dst, int32_t n, int32_t s)
{
    const V2d c = scaleFactor(s);
    const V2d one = V2d::splatBits(0x3FF0000000000000ull);
    // Multiplies the imaginary part by -1 (exact) where the input's imaginary part is negative.
    const V2d flipImaginary = interleaveLo(one, V2d::splatBits(0xBFF0000000000000ull));
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t re = loadAny(src + 2 * i), im = loadAny(src + 2 * i + 1);
        const V2d m = magnitude(re, im);
        V2d parts;
        if constexpr (!Clamped)
        {
            // (|z| + re, |z| - re) c
            const V2d signedRe = toDoubles(interleaveLo(V4i::broadcast(re), V4i::broadcast(-re)));
            parts = sqrt((m + signedRe) * c);
        }
        else
        {
            const V2d absRe = toDoubles(V4i::broadcast(re < 0 ? -re : re));
            const V2d absIm = toDoubles(V4i::broadcast(im < 0 ? -im : im));
            const V2d t = sqrt((m + absRe) * c);
            // t is 0 only for (0, 0), whose root is (0, 0): divide by c there (no divide-by-zero flag).
            const V2d u = (absIm * c) / select(cmpEq(t, V2d::splatBits(0)), c, t);
            parts = re >= 0 ? interleaveLo(t, u) : interleaveLo(u, t);
        }
        if (im < 0)
            parts = parts * flipImaginary;
        parts = min(max(parts, V2d::broadcast(-2147483648.0)), V2d::broadcast(2147483647.0));
        store(dst + 2 * i, parts);
    }
}
} // namespace cs16r
} // namespace
} // namespace vpk::VP_CLASS_NS

// Square roots of integer elements (int16, uint16, int32 and int64 into int16) scaled by 2^-s: the integer
// nearest to sqrt(x) 2^-s, halfway cases (possible only for s > 0) to even, saturated to the result type;
// negative elements give 0 and raise the kernel's flag. Each root is an exact integer root with a one-step
// correction, so every scale factor is handled by one routine instead of per-range vector steps whose
// limits and corrections would have to reproduce the same integers.
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
namespace rts
{
using U128 = unsigned __int128;

// floor(sqrt(x)) for any 64-bit x.
inline uint64_t isqrt(uint64_t x)
{
    uint64_t t = static_cast<uint64_t>(std::sqrt(static_cast<long double>(x)));
    while (U128{t} * t > x)
        --t;
    while (U128{t + 1} * (t + 1) <= x)
        ++t;
    return t;
}

// The nearest integer to sqrt(x) 2^-s, at most top (top < 2^17).
inline uint64_t rootScaled(uint64_t x, int32_t s, uint64_t top)
{
    if (x == 0)
        return 0;
    if (s <= 0)
    {
        // sqrt(x) 2^|s| >= 2^17 for every x >= 1 once |s| >= 17; below, x 4^|s| past 2^35 lies far beyond
        // top.
        if (s <= -17 || x > (uint64_t{1} << 35) >> (2 * -s))
            return top;
        const uint64_t big = x << (2 * -s);
        const uint64_t t = isqrt(big);
        // The root of an integer is never exactly halfway between two integers.
        const uint64_t r = t + (big - t * t > t ? 1 : 0);
        return r < top ? r : top;
    }
    // sqrt(x) < 2^32: from s = 33 on the scaled root is below 0.5.
    if (s >= 33)
        return 0;
    const uint64_t q = isqrt(x) >> s;
    // Compare x with the square of the midpoint (q + 1/2) 2^s.
    const U128 mid = (U128{2} * q + 1) << (s - 1);
    const U128 mid2 = mid * mid;
    const uint64_t r = (x > mid2 || (x == mid2 && (q & 1) != 0)) ? q + 1 : q;
    return r < top ? r : top;
}

// S: element type of the source, D of the destination. Returns 1 when an element was negative.
template <typename S, typename D> inline int32_t rootKernel(const S* src, D* dst, int32_t n, int32_t s)
{
    constexpr uint64_t top = std::numeric_limits<D>::max();
    int32_t negative = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const S x = loadAny(src + i);
        if constexpr (std::is_signed_v<S>)
            if (x < 0)
            {
                negative = 1;
                storeAny(dst + i, D{0});
                continue;
            }
        storeAny(dst + i, static_cast<D>(rootScaled(static_cast<uint64_t>(x), s, top)));
    }
    return negative;
}
} // namespace rts
} // namespace
} // namespace vpk::VP_CLASS_NS

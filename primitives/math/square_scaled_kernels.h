// Squares of integer elements (u8, s16, u16, complex s16) scaled by 2^-s, rounded to nearest with ties to
// even and saturated to the element type. Every square and product is exact in 64 bits, so one rounding
// routine serves every scale factor, positive, zero or negative, without the per-range special cases a
// 16-bit formulation would need.
#pragma once

#include <limits>

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
namespace sqi
{
// v * 2^-s for an exact |v| <= 2^32, ties to even. Out-of-range results come back far beyond every
// element range (the caller saturates).
inline int64_t scaleRound(int64_t v, int32_t s)
{
    if (s <= 0)
    {
        if (v == 0)
            return 0;
        // 2^25 already exceeds every element range.
        if (s < -24)
            return v > 0 ? (int64_t{1} << 40) : -(int64_t{1} << 40);
        return v * (int64_t{1} << -s);
    }
    // |v| / 2^s <= 2^-3 from here on: rounds to 0.
    if (s >= 35)
        return 0;
    const int64_t q = v >> s; // floor, also for negative v
    const int64_t rem = v - q * (int64_t{1} << s);
    const int64_t half = int64_t{1} << (s - 1);
    return (rem > half || (rem == half && (q & 1) != 0)) ? q + 1 : q;
}

inline int64_t saturate(int64_t v, int64_t lo, int64_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

template <typename T> inline void squareScaled(const T* s, T* d, int32_t n, int32_t scale)
{
    constexpr int64_t hi = std::numeric_limits<T>::max();
    for (int32_t i = 0; i < n; ++i)
    {
        const int64_t x = loadAny(s + i);
        storeAny(d + i, static_cast<T>(saturate(scaleRound(x * x, scale), 0, hi)));
    }
}

// Interleaved (re, im) int16 pairs: re^2 - im^2 and 2 re im, each rounded and saturated on its own.
inline void squareScaledCs16(const int16_t* s, int16_t* d, int32_t n, int32_t scale)
{
    for (int32_t i = 0; i < n; ++i)
    {
        const int64_t re = loadAny(s + 2 * i), im = loadAny(s + 2 * i + 1);
        const int64_t real = saturate(scaleRound(re * re - im * im, scale), -32768, 32767);
        const int64_t imag = saturate(scaleRound(2 * re * im, scale), -32768, 32767);
        storeAny(d + 2 * i, static_cast<int16_t>(real));
        storeAny(d + 2 * i + 1, static_cast<int16_t>(imag));
    }
}
} // namespace sqi
} // namespace
} // namespace vpk::VP_CLASS_NS

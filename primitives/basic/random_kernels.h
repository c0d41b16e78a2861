// Pseudo-random generators. Both draw from one combined integer sequence: a subtract-with-borrow sequence
// (modulus 2^32 - 18, lags 2 and 3) started from the caller's seed, plus a congruential sequence that
// restarts from a fixed value on every call. Equal seeds give equal values on every class.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <math.h>

#include "basic/stats_internal.h"
#include "basic/stats_simd.h"

namespace vpk::VP_CLASS_NS
{
inline constexpr uint32_t kLcgMul = 69069u;
inline constexpr uint32_t kLcgAdd = 1013904243u;
inline constexpr uint32_t kLcgStart = 1131199209u;
// 2^-32 raised by 7 units in the last place, and 2^-31 lowered by 759: the scale factors the values are
// fixed with (the lowered one keeps the Gaussian's inputs strictly inside (-1, 1)).
inline constexpr double kUniformScale = __builtin_bit_cast(double, 0x3DF0000000000007ull);
inline constexpr double kGaussScale = __builtin_bit_cast(double, 0x3DFFFFFFFFFFFD09ull);

inline uint32_t lcgStep(uint32_t x)
{
    return kLcgMul * x + kLcgAdd;
}

struct CombinedSequence
{
    uint32_t w1, w2, w3; // w[n-1], w[n-2], w[n-3]
    uint32_t borrow;
    uint32_t y;

    explicit CombinedSequence(uint32_t seed)
        : w1(seed), w2(lcgStep(seed)), w3(lcgStep(lcgStep(seed))), borrow(1), y(kLcgStart)
    {
    }

    int32_t next()
    {
        const uint32_t t = w2 - w3 - borrow;
        // The borrow is the sign of the wrapped difference, not an unsigned comparison.
        borrow = t >> 31;
        const uint32_t w = t - 18u * borrow;
        w3 = w2;
        w2 = w1;
        w1 = w;
        y = lcgStep(y);
        return static_cast<int32_t>(w + y);
    }

    int32_t seed() const { return static_cast<int32_t>(w1); }
};

inline void randomUniform(float* dst, int32_t len, float low, float high, int32_t* seed)
{
    CombinedSequence s(static_cast<uint32_t>(*seed));
    const double mid = static_cast<double>(low + high) * 0.5;
    const double scale = static_cast<double>(high - low) * kUniformScale;
    for (int32_t i = 0; i < len; ++i)
        storeAny(dst + i, static_cast<float>(mid + scale * static_cast<double>(s.next())));
    *seed = s.seed();
}

// Marsaglia's polar method; rejected attempts still consume their two words.
struct GaussPair
{
    float a, b;
};

inline GaussPair gaussPair(CombinedSequence& s, double sigma, float mean)
{
    for (;;)
    {
        const double u1 = static_cast<double>(s.next()) * kGaussScale;
        const double u2 = static_cast<double>(s.next()) * kGaussScale;
        const double sq = u1 * u1 + u2 * u2;
        if (sq >= 1.0 || sq == 0.0)
            continue;
        const double f = ::sqrt((::log(sq) * -2.0) / sq);
        return {static_cast<float>((u2 * sigma) * f) + mean, static_cast<float>((u1 * sigma) * f) + mean};
    }
}

inline VpStatus randomGauss(float* dst, int32_t len, float mean, float stdDev, int32_t* seed)
{
    if (dst == nullptr || seed == nullptr)
        return VP_ERR_NULL_PTR;
    if (len <= 0)
        return VP_ERR_SIZE;
    CombinedSequence s(static_cast<uint32_t>(*seed));
    const double sigma = static_cast<double>(stdDev);
    // A pair is always formed ahead of the positions it fills, so an even count forms one pair more than
    // it writes; the returned seed depends on that.
    GaussPair pair = gaussPair(s, sigma, mean);
    int32_t left = len;
    float* p = dst;
    while (left > 1)
    {
        storeAny(p, pair.a);
        storeAny(p + 1, pair.b);
        p += 2;
        left -= 2;
        pair = gaussPair(s, sigma, mean);
    }
    if (left == 1)
        storeAny(p, pair.a);
    *seed = s.seed();
    return VP_OK;
}
} // namespace vpk::VP_CLASS_NS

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

// Marsaglia's polar method: two words u1, u2 scaled into (-1, 1) make a candidate, accepted when
// 0 < u1^2 + u2^2 < 1; rejected attempts still consume their two words.
struct GaussPair
{
    float a, b;
};

// The candidates of pairs ahead, in batches: first the integer sequence and the acceptance test, which
// depend on one another word by word but on no logarithm, then the logarithms and roots, which are
// independent of one another. Rejected candidates are overwritten by the next one instead of branched around,
// so the batch loop has no branch the data decide.
inline constexpr int kGaussBatch = 64;

struct GaussBatch
{
    double u1[kGaussBatch + 1];
    double u2[kGaussBatch + 1];
    double sq[kGaussBatch + 1];

    void draw(CombinedSequence& s, int count)
    {
        int accepted = 0;
        while (accepted < count)
        {
            const double a = static_cast<double>(s.next()) * kGaussScale;
            const double b = static_cast<double>(s.next()) * kGaussScale;
            const double r = a * a + b * b;
            u1[accepted] = a;
            u2[accepted] = b;
            sq[accepted] = r;
            accepted += (r < 1.0) & (r != 0.0);
        }
    }

    GaussPair pair(int k, double sigma, float mean) const
    {
        const double f = ::sqrt((::log(sq[k]) * -2.0) / sq[k]);
        return {static_cast<float>((u2[k] * sigma) * f) + mean,
                static_cast<float>((u1[k] * sigma) * f) + mean};
    }
};

// Writes the values of the first `count` pairs of the batch (2 x count values) to p. The logarithms come
// first, one call after the other; the rest runs on two pairs at a time with the same operations in the same
// order, each lane rounded as the scalar form rounds.
inline void writePairs(const GaussBatch& batch, int count, double sigma, float mean, float* p)
{
    double logs[kGaussBatch];
    for (int k = 0; k < count; ++k)
        logs[k] = ::log(batch.sq[k]);
    const V2d minusTwo = V2d::broadcast(-2.0);
    const V2d sigmas = V2d::broadcast(sigma);
    const V4f means = V4f::broadcast(mean);
    int k = 0;
    for (; k + 2 <= count; k += 2)
    {
        const V2d sq = V2d::loadu(batch.sq + k);
        const V2d f = sqrt((V2d::loadu(logs + k) * minusTwo) / sq);
        const V4f a = toFloats((V2d::loadu(batch.u2 + k) * sigmas) * f);
        const V4f b = toFloats((V2d::loadu(batch.u1 + k) * sigmas) * f);
        (interleaveLo(a, b) + means).storeu(p + 2 * k);
    }
    for (; k < count; ++k)
    {
        const GaussPair pair = batch.pair(k, sigma, mean);
        storeAny(p + 2 * k, pair.a);
        storeAny(p + 2 * k + 1, pair.b);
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
    // it writes (len / 2 + 1 pairs in all); the returned seed depends on that.
    int32_t pairsLeft = len / 2 + 1;
    int32_t written = 0;
    GaussBatch batch;
    while (pairsLeft > 0)
    {
        const int count = pairsLeft < kGaussBatch ? static_cast<int>(pairsLeft) : kGaussBatch;
        batch.draw(s, count);
        pairsLeft -= count;
        // Whole pairs that fit, then the one value of an odd count's last pair.
        const int32_t room = (len - written) / 2;
        const int whole = room < count ? static_cast<int>(room) : count;
        writePairs(batch, whole, sigma, mean, dst + written);
        written += 2 * whole;
        if (whole < count && written < len)
        {
            storeAny(dst + written, batch.pair(whole, sigma, mean).a);
            ++written;
        }
    }
    *seed = s.seed();
    return VP_OK;
}
} // namespace vpk::VP_CLASS_NS

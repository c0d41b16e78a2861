// Inputs and layouts shared by the elementary-function tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "primitives/support.h"

namespace mathtest
{
using vptest::floatOf;

// Deterministic pseudo-random numbers (no dependence on the standard library's engines).
class Lcg
{
  public:
    explicit Lcg(uint64_t seed) : s_(seed) {}
    uint32_t next()
    {
        s_ = s_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(s_ >> 32);
    }
    float uniform(float lo, float hi)
    {
        return lo + (hi - lo) * static_cast<float>(next() >> 8) * (1.0f / 16777216.0f);
    }

  private:
    uint64_t s_;
};

inline const std::vector<float>& specialFloats()
{
    static const std::vector<float> v = {0.0f,
                                         -0.0f,
                                         1.0f,
                                         -1.0f,
                                         INFINITY,
                                         -INFINITY,
                                         floatOf(0x7FC00000u),
                                         floatOf(0xFFC00000u),
                                         floatOf(0x7F800001u),
                                         floatOf(0x7FC12345u),
                                         floatOf(0x00000001u),
                                         floatOf(0x807FFFFFu),
                                         floatOf(0x00800000u),
                                         std::numeric_limits<float>::max(),
                                         -std::numeric_limits<float>::max(),
                                         1e-20f,
                                         1e20f};
    return v;
}

// n values uniform in [lo, hi]; when withSpecials, every seventh is a special value.
inline std::vector<float> values(size_t n, float lo, float hi, uint64_t seed, bool withSpecials)
{
    Lcg g(seed);
    std::vector<float> v(n);
    const auto& sp = specialFloats();
    for (size_t i = 0; i < n; ++i)
        v[i] = (withSpecials && g.next() % 7 == 0) ? sp[g.next() % sp.size()] : g.uniform(lo, hi);
    return v;
}

// The MXCSR settings the bit-exact comparisons run under: default, and flush-to-zero with
// denormals-are-zero.
inline const uint32_t kModes[2] = {0x1F80u, 0x1F80u | 0x8040u};
// The same and the three directed rounding modes (down, up, toward zero), for kernels whose results the
// rounding mode reaches.
inline const uint32_t kModesAndRoundings[5] = {0x1F80u, 0x1F80u | 0x8040u, 0x3F80u, 0x5F80u, 0x7F80u};

inline bool sameBits(const void* a, const void* b, size_t bytes)
{
    return std::memcmp(a, b, bytes) == 0;
}

// Equal bits, or NaN on both sides (where the rules do not fix which NaN comes out); the arrays may sit at
// any byte address.
inline bool sameBitsOrNan(const float* a, const float* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        float x, y;
        std::memcpy(&x, a + i, 4);
        std::memcpy(&y, b + i, 4);
        if (vptest::bitsOf(x) != vptest::bitsOf(y) && !(std::isnan(x) && std::isnan(y)))
            return false;
    }
    return true;
}

// Unit in the last place of a float32 value near x.
inline double ulpOf(double x)
{
    const float f = static_cast<float>(std::fabs(x));
    return static_cast<double>(std::nextafter(f, INFINITY)) - static_cast<double>(f);
}
} // namespace mathtest

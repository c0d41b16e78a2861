// e^x on float32: k = round(x log2 e), r = x - k ln 2 in two parts, a (3,3) Pade quotient of e^r divided
// through a refined reciprocal estimate, times 2^k built on the bit pattern. Inputs at or below
// -87.3365 give +0, inputs whose bit pattern exceeds that of 87.1 give +inf (a quiet positive NaN the
// default NaN), so no result is ever computed from an out-of-range 2^k.
#pragma once

#include "math/kernel_common.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
inline __m128 expGroup(__m128 x)
{
    const __m128i xi = _mm_castps_si128(x);
    const __m128 low = _mm_cmple_ps(x, splatBitsF(0xC2AEAC4Au));
    const __m128 high = _mm_castsi128_ps(_mm_cmpgt_epi32(xi, splatBitsI(0x42AE3333u)));

    const __m128 round = splatBitsF(0x4B400000u); // 1.5 * 2^23
    const __m128 v = _mm_add_ps(_mm_mul_ps(x, splatBitsF(0x3FB8AA3Bu)), round);
    const __m128 k = _mm_sub_ps(v, round);
    const __m128i scale = _mm_add_epi32(
        _mm_slli_epi32(_mm_and_si128(_mm_castps_si128(v), splatBitsI(0xFFFFu)), 23), splatBitsI(0x3F800000u));
    const __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(k, splatBitsF(0xBF318000u)), x),
                                _mm_mul_ps(k, splatBitsF(0x395E8083u)));

    const __m128 s = _mm_add_ps(_mm_mul_ps(r, r), splatBitsF(0x41200000u));
    const __m128 odd = _mm_mul_ps(_mm_add_ps(s, splatBitsF(0x42480000u)), r);
    const __m128 even = _mm_mul_ps(s, splatBitsF(0x41400000u));
    const __m128 num = _mm_add_ps(odd, even);
    const __m128 den = _mm_sub_ps(even, odd);
    const __m128 y0 = _mm_rcp_ps(den);
    const __m128 y1 = _mm_mul_ps(y0, _mm_sub_ps(splatBitsF(0x40000000u), _mm_mul_ps(den, y0)));
    const __m128 res = _mm_mul_ps(_mm_mul_ps(y1, num), _mm_castsi128_ps(scale));

    const __m128 quiet = _mm_castsi128_ps(
        _mm_cmpeq_epi32(_mm_and_si128(xi, splatBitsI(0x7FC00000u)), splatBitsI(0x7FC00000u)));
    const __m128 highValue = select(quiet, splatBitsF(0x7FC00000u), splatBitsF(0x7F800000u));
    return _mm_andnot_ps(low, select(high, highValue, res));
}

// Clears the invalid, denormal, divide-by-zero, overflow and underflow flags when any is set: the
// replaced out-of-range lanes raise them while computing values nobody sees.
inline void expClearFlags()
{
    const unsigned csr = _mm_getcsr();
    if ((csr & 0x1Fu) != 0)
        _mm_setcsr(csr & 0xFFE0u);
}

inline void expKernel(const float* s, float* d, int32_t n)
{
    int32_t i = 0;
    for (; n - i >= 4; i += 4)
        _mm_storeu_ps(d + i, expGroup(_mm_loadu_ps(s + i)));
    const int32_t rest = n - i;
    if (rest > 0)
    {
        // The unused lanes repeat the last element, so they raise nothing the real ones do not.
        float in[4], out[4];
        for (int j = 0; j < 4; ++j)
            in[j] = s[i + (j < rest ? j : rest - 1)];
        _mm_storeu_ps(out, expGroup(_mm_loadu_ps(in)));
        for (int j = 0; j < rest; ++j)
            d[i + j] = out[j];
    }
    expClearFlags();
}
} // namespace
} // namespace vpk::VP_CLASS_NS

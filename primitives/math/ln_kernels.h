// Natural logarithm on float32: x = m 2^e with m in [0.7071, 1.4142), z = (m - 1)/(m + 1),
// ln x = z p(z^2) + e ln 2. Elements with e outside [-62, 63] (zeros, negatives, denormals, infinities,
// NaNs and very large or small normals) are screened and take special values. The blocked path pairs
// element i with i + 4 of a group of eight so that one division serves both; it can differ from the
// one-division-per-element short path in the last bit.
#pragma once

#include "math/kernel_common.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
// Return codes: the first element (in array order) that is +0 or has its sign bit set decides.
inline constexpr int64_t kLnZero = 2;
inline constexpr int64_t kLnNeg = 4;

inline void lnDecompose(__m128i b, __m128& m, __m128i& e)
{
    const __m128i e0 =
        _mm_srai_epi32(_mm_sub_epi32(_mm_and_si128(b, splatBitsI(0xFF800000u)), splatBitsI(0x3F000000u)), 23);
    const __m128i f = _mm_and_si128(b, splatBitsI(0x007FFFFFu));
    const __m128i small = _mm_cmplt_epi32(f, splatBitsI(0x003504F2u));
    e = _mm_add_epi32(e0, small); // small is -1 where set
    m = _mm_castsi128_ps(_mm_or_si128(f, select(small, splatBitsI(0x3F800000u), splatBitsI(0x3F000000u))));
}

inline __m128 lnFinish(__m128 z, __m128i e)
{
    const __m128 w = _mm_mul_ps(z, z);
    __m128 p = _mm_add_ps(_mm_mul_ps(splatBitsF(0x3E7353DAu), w), splatBitsF(0x3E920CCAu));
    p = _mm_add_ps(_mm_mul_ps(p, w), splatBitsF(0x3ECCCD95u));
    p = _mm_add_ps(_mm_mul_ps(p, w), splatBitsF(0x3F2AAAAAu));
    p = _mm_add_ps(_mm_mul_ps(p, w), splatBitsF(0x40000000u));
    return _mm_add_ps(_mm_mul_ps(p, z), _mm_mul_ps(_mm_cvtepi32_ps(e), splatBitsF(0x3F317218u)));
}

inline int lnScreenMask(__m128i e)
{
    const __m128i out = _mm_or_si128(_mm_cmplt_epi32(e, splatBitsI(static_cast<uint32_t>(-62))),
                                     _mm_cmpgt_epi32(e, splatBitsI(63)));
    return _mm_movemask_ps(_mm_castsi128_ps(out));
}

// Special value of a screened element, or the computed one; records the first zero or negative.
inline uint32_t lnScreened(uint32_t b, uint32_t computed, int64_t& code)
{
    if (b == 0)
    {
        if (code == 0)
            code = kLnZero;
        return 0xFF800000u;
    }
    if ((b & 0x80000000u) != 0)
    {
        if (code == 0)
            code = kLnNeg;
        return 0xFFC00000u;
    }
    if ((b & 0x7FC00000u) == 0x7FC00000u)
        return b;
    if (b == 0x7F800000u)
        return 0x7F800000u;
    return computed;
}

inline __m128 lnApplyScreen(__m128 x, __m128 r, int mask, int64_t& code)
{
    if (mask == 0)
        return r;
    alignas(16) uint32_t xb[4], rb[4];
    _mm_store_ps(reinterpret_cast<float*>(xb), x);
    _mm_store_ps(reinterpret_cast<float*>(rb), r);
    for (int j = 0; j < 4; ++j)
        if ((mask >> j) & 1)
            rb[j] = lnScreened(xb[j], rb[j], code);
    return _mm_load_ps(reinterpret_cast<const float*>(rb));
}

inline __m128 lnShortGroup(__m128 x, int64_t& code)
{
    __m128 m;
    __m128i e;
    lnDecompose(_mm_castps_si128(x), m, e);
    const __m128 one = splatBitsF(0x3F800000u);
    const __m128 z = _mm_div_ps(_mm_sub_ps(m, one), _mm_add_ps(m, one));
    return lnApplyScreen(x, lnFinish(z, e), lnScreenMask(e), code);
}

// Short path on [i, end): groups of four, the last one to three elements as a partial group.
inline void lnShort(const float* s, float* d, int64_t i, int64_t end, int64_t& code)
{
    for (; end - i >= 4; i += 4)
        _mm_storeu_ps(d + i, lnShortGroup(_mm_loadu_ps(s + i), code));
    if (i < end)
    {
        alignas(16) float in[4] = {1.0f, 1.0f, 1.0f, 1.0f}, out[4];
        const int64_t rest = end - i;
        for (int64_t j = 0; j < rest; ++j)
            in[j] = s[i + j];
        _mm_store_ps(out, lnShortGroup(_mm_load_ps(in), code));
        for (int64_t j = 0; j < rest; ++j)
            d[i + j] = out[j];
    }
}

// First pass of the blocked path for one group of eight: the shared-division quotients and exponents.
inline void lnPairQuotients(__m128 xA, __m128 xB, __m128& zA, __m128& zB, __m128i& eA, __m128i& eB)
{
    __m128 mA, mB;
    lnDecompose(_mm_castps_si128(xA), mA, eA);
    lnDecompose(_mm_castps_si128(xB), mB, eB);
    const __m128 one = splatBitsF(0x3F800000u);
    const __m128 pA = _mm_add_ps(mA, one), pB = _mm_add_ps(mB, one);
    const __m128 u = _mm_div_ps(one, _mm_mul_ps(pA, pB));
    zA = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(mA, one), pB), u);
    zB = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(mB, one), pA), u);
}

// Where the blocked path starts (head length) for an array at the given address, or -1 when the whole
// call takes the short path. Align is 16 for classes 0 to 4 and 32 for class 5.
template <int Align> inline int64_t lnBlockedHead(const void* d, int64_t n)
{
    const uintptr_t a = (addressOf(d) % Align);
    if (n < 32 || a % 4 != 0)
        return -1;
    return static_cast<int64_t>(((Align - a) % Align) / 4);
}

template <int Align> inline int64_t lnKernel(const float* s, float* d, int64_t n, void* scratch)
{
    int64_t code = 0;
    if (n <= 0)
        return 0;
    const int64_t h = (addressOf(s) % Align) == (addressOf(d) % Align) ? lnBlockedHead<Align>(d, n) : -1;
    if (h < 0)
    {
        lnShort(s, d, 0, n, code);
        return code;
    }
    const int64_t groups = (n - h) / 8, end = h + groups * 8;
    lnShort(s, d, 0, h, code);
    int32_t* es = static_cast<int32_t*>(scratch);
    for (int64_t g = 0; g < groups; ++g)
    {
        const int64_t i = h + 8 * g;
        __m128 zA, zB;
        __m128i eA, eB;
        lnPairQuotients(_mm_loadu_ps(s + i), _mm_loadu_ps(s + i + 4), zA, zB, eA, eB);
        _mm_storeu_ps(d + i, zA);
        _mm_storeu_ps(d + i + 4, zB);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(es + 8 * g), eA);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(es + 8 * g + 4), eB);
    }
    for (int64_t g = 0; g < groups; ++g)
        for (int half = 0; half < 8; half += 4)
        {
            const int64_t i = h + 8 * g + half;
            const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(es + 8 * g + half));
            const __m128 r = lnFinish(_mm_loadu_ps(d + i), e);
            _mm_storeu_ps(d + i, lnApplyScreen(_mm_loadu_ps(s + i), r, lnScreenMask(e), code));
        }
    lnShort(s, d, end, n, code);
    return code;
}

// In place: the first pass keeps both the exponents and the quotients in the scratch (8 bytes per
// element of the blocked path), so the data keep their input values until the second pass.
template <int Align> inline int64_t lnInplaceKernel(float* p, int64_t n, void* scratch)
{
    int64_t code = 0;
    if (n <= 0)
        return 0;
    const int64_t h = lnBlockedHead<Align>(p, n);
    if (h < 0)
    {
        lnShort(p, p, 0, n, code);
        return code;
    }
    const int64_t groups = (n - h) / 8, end = h + groups * 8;
    lnShort(p, p, 0, h, code);
    int32_t* es = static_cast<int32_t*>(scratch);
    float* zs = reinterpret_cast<float*>(es + 8 * groups);
    for (int64_t g = 0; g < groups; ++g)
    {
        const int64_t i = h + 8 * g;
        __m128 zA, zB;
        __m128i eA, eB;
        lnPairQuotients(_mm_loadu_ps(p + i), _mm_loadu_ps(p + i + 4), zA, zB, eA, eB);
        _mm_storeu_ps(zs + 8 * g, zA);
        _mm_storeu_ps(zs + 8 * g + 4, zB);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(es + 8 * g), eA);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(es + 8 * g + 4), eB);
    }
    for (int64_t g = 0; g < groups; ++g)
        for (int half = 0; half < 8; half += 4)
        {
            const int64_t i = h + 8 * g + half;
            const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(es + 8 * g + half));
            const __m128 r = lnFinish(_mm_loadu_ps(zs + 8 * g + half), e);
            _mm_storeu_ps(p + i, lnApplyScreen(_mm_loadu_ps(p + i), r, lnScreenMask(e), code));
        }
    lnShort(p, p, end, n, code);
    return code;
}
} // namespace
} // namespace vpk::VP_CLASS_NS

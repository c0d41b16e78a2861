// Natural logarithm on float32: x = m 2^e with m in [0.7071, 1.4142), z = (m - 1)/(m + 1),
// ln x = z p(z^2) + e ln 2. Elements with e outside [-62, 63] (zeros, negatives, denormals, infinities,
// NaNs and very large or small normals) are screened and take special values. The blocked path pairs
// element i with i + 4 of a group of eight so that one division serves both; it can differ from the
// one-division-per-element short path in the last bit.
#pragma once

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
// Return codes: the first element (in array order) that is +0 or has its sign bit set decides.
inline constexpr int64_t kLnZero = 2;
inline constexpr int64_t kLnNeg = 4;

inline void lnDecompose(V4i b, V4f& m, V4i& e)
{
    const V4i e0 =
        shiftRightArithmetic<23>(bitAnd(b, V4i::splatBits(0xFF800000u)) - V4i::splatBits(0x3F000000u));
    const V4i f = bitAnd(b, V4i::splatBits(0x007FFFFFu));
    const V4i small = cmpLt(f, V4i::splatBits(0x003504F2u));
    e = e0 + small; // small is -1 where set
    m = asFloats(bitOr(f, select(small, V4i::splatBits(0x3F800000u), V4i::splatBits(0x3F000000u))));
}

// p(z^2), with p z ~ 2 atanh z = ln m.
inline V4f lnPoly(V4f z)
{
    const V4f w = z * z;
    V4f p = V4f::splatBits(0x3E7353DAu) * w + V4f::splatBits(0x3E920CCAu);
    p = p * w + V4f::splatBits(0x3ECCCD95u);
    p = p * w + V4f::splatBits(0x3F2AAAAAu);
    return p * w + V4f::splatBits(0x40000000u);
}

inline V4f lnFinish(V4f z, V4i e)
{
    return lnPoly(z) * z + toFloats(e) * V4f::splatBits(0x3F317218u);
}

inline int lnScreenMask(V4i e)
{
    const V4i out = bitOr(cmpLt(e, V4i::broadcast(-62)), cmpGt(e, V4i::broadcast(63)));
    return moveMask(asFloats(out));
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

inline V4f lnApplyScreen(V4f x, V4f r, int mask, int64_t& code)
{
    if (mask == 0)
        return r;
    alignas(16) float xf[4], rf[4];
    x.store(xf);
    r.store(rf);
    for (int j = 0; j < 4; ++j)
        if ((mask >> j) & 1)
            rf[j] = floatOf(lnScreened(bitsOf(xf[j]), bitsOf(rf[j]), code));
    return V4f::load(rf);
}

inline V4f lnShortGroup(V4f x, int64_t& code)
{
    V4f m;
    V4i e;
    lnDecompose(asInts(x), m, e);
    const V4f one = V4f::splatBits(0x3F800000u);
    const V4f z = (m - one) / (m + one);
    return lnApplyScreen(x, lnFinish(z, e), lnScreenMask(e), code);
}

// Short path on [i, end): groups of four, the last one to three elements as a partial group.
inline void lnShort(const float* s, float* d, int64_t i, int64_t end, int64_t& code)
{
    for (; end - i >= 4; i += 4)
        lnShortGroup(V4f::loadu(s + i), code).storeu(d + i);
    if (i < end)
    {
        alignas(16) float in[4] = {1.0f, 1.0f, 1.0f, 1.0f}, out[4];
        const int64_t rest = end - i;
        for (int64_t j = 0; j < rest; ++j)
            in[j] = loadAny(s + i + j);
        lnShortGroup(V4f::load(in), code).store(out);
        for (int64_t j = 0; j < rest; ++j)
            storeAny(d + i + j, out[j]);
    }
}

// First pass of the blocked path for one group of eight: the shared-division quotients and exponents.
inline void lnPairQuotients(V4f xA, V4f xB, V4f& zA, V4f& zB, V4i& eA, V4i& eB)
{
    V4f mA, mB;
    lnDecompose(asInts(xA), mA, eA);
    lnDecompose(asInts(xB), mB, eB);
    const V4f one = V4f::splatBits(0x3F800000u);
    const V4f pA = mA + one, pB = mB + one;
    const V4f u = one / (pA * pB);
    zA = (mA - one) * pB * u;
    zB = (mB - one) * pA * u;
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
        V4f zA, zB;
        V4i eA, eB;
        lnPairQuotients(V4f::loadu(s + i), V4f::loadu(s + i + 4), zA, zB, eA, eB);
        zA.storeu(d + i);
        zB.storeu(d + i + 4);
        eA.storeu(es + 8 * g);
        eB.storeu(es + 8 * g + 4);
    }
    for (int64_t g = 0; g < groups; ++g)
        for (int half = 0; half < 8; half += 4)
        {
            const int64_t i = h + 8 * g + half;
            const V4i e = V4i::loadu(es + 8 * g + half);
            const V4f r = lnFinish(V4f::loadu(d + i), e);
            lnApplyScreen(V4f::loadu(s + i), r, lnScreenMask(e), code).storeu(d + i);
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
        V4f zA, zB;
        V4i eA, eB;
        lnPairQuotients(V4f::loadu(p + i), V4f::loadu(p + i + 4), zA, zB, eA, eB);
        zA.storeu(zs + 8 * g);
        zB.storeu(zs + 8 * g + 4);
        eA.storeu(es + 8 * g);
        eB.storeu(es + 8 * g + 4);
    }
    for (int64_t g = 0; g < groups; ++g)
        for (int half = 0; half < 8; half += 4)
        {
            const int64_t i = h + 8 * g + half;
            const V4i e = V4i::loadu(es + 8 * g + half);
            const V4f r = lnFinish(V4f::loadu(zs + 8 * g + half), e);
            lnApplyScreen(V4f::loadu(p + i), r, lnScreenMask(e), code).storeu(p + i);
        }
    lnShort(p, p, end, n, code);
    return code;
}
} // namespace
} // namespace vpk::VP_CLASS_NS

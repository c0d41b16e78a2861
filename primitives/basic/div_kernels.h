// Element-wise float32 division. Most quotients come from the reciprocal estimate with a two-term
// refinement, q = n r (1 + e + e^2) with e = 1 - d r, which is faster than a division and within a unit
// in the last place; elements near a zero divisor (and, per class, the edges) are divided exactly.
// A zero divisor gives +-infinity by the numerator's sign, or NaN for a zero or NaN numerator.
#pragma once

#include <cstring>

#include "core/class_name.h"
#include "core/dispatch_tables.h"
#include "basic/mem_pieces.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
namespace div
{
namespace
{
constexpr uint32_t kQuietNan = 0x7FC00000u;   // zero divisor over zero numerator, classes 0, 1, 4
constexpr uint32_t kPatternNan = 0x7FBFFFFFu; // the same in classes 2, 3, 5

// Zero-divisor result with the numerator compared as a float (classes 0 to 4: a denormal numerator is
// zero when denormals-are-zero is on).
inline float zeroDivisorResult(float n, uint32_t nanBits)
{
    if (n > 0.0f)
        return floatOf(0x7F800000u);
    if (n < 0.0f)
        return floatOf(0xFF800000u);
    return floatOf(nanBits);
}

// R(n, d), in this order in every class. (Evaluating it with e negated gives the same bits under
// round-to-nearest except for the sign of a zero quotient, which it would lose.)
template <typename V> V refined(V n, V d, V one)
{
    const V r = rcp(d);
    const V t = d * r;
    const V e = one - t;
    const V y = n * r;
    const V u = e * y;
    const V v = u + y;
    const V w = v * e;
    return y + w;
}

// ---- Classes 0, 1 and 4 ------------------------------------------------------------------------------
// One group of k elements (1, 2, 4 or 8), all refined or, when a divisor is zero, all lane by lane.
inline bool groupClass014(const float* d, const float* n, float* q, uint32_t k)
{
    float D[8] = {1, 1, 1, 1, 1, 1, 1, 1}, N[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    std::memcpy(D, d, 4 * k);
    std::memcpy(N, n, 4 * k);
    const V4f one = V4f::broadcast(1.0f), zero = V4f::zero();
    const uint32_t lanes = k < 4 ? 4 : k;
    int zeroMask = 0;
    for (uint32_t h = 0; h < lanes; h += 4)
        zeroMask |= moveMask(cmpEq(V4f::loadu(D + h), zero));
    float Q[8];
    if (zeroMask == 0)
    {
        for (uint32_t h = 0; h < lanes; h += 4)
            refined(V4f::loadu(N + h), V4f::loadu(D + h), one).storeu(Q + h);
    }
    else
    {
        for (uint32_t i = 0; i < k; ++i)
        {
            if (D[i] == 0.0f)
                Q[i] = zeroDivisorResult(N[i], kQuietNan);
            else if (D[i] != D[i])
                Q[i] = floatOf(kQuietNan);
            else
                Q[i] = N[i] / D[i];
        }
    }
    std::memcpy(q, Q, 4 * k);
    return zeroMask != 0;
}

inline int bodyClass014(const float* d, const float* n, float* q, int32_t count)
{
    uint32_t left = static_cast<uint32_t>(count);
    bool flag = false;
    const auto take = [&](uint32_t k)
    {
        flag |= groupClass014(d, n, q, k);
        d += k, n += k, q += k, left -= k;
    };
    const auto a = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
    if (((a(d) | a(n) | a(q)) & 3) != 0)
    {
        while (left >= 4)
            take(4);
    }
    else
    {
        if ((a(q) & 7) == 4)
            take(1);
        if (left != 0 && (a(q) & 15) == 8)
            take(left >= 2 ? 2 : 1);
        const V4f one = V4f::broadcast(1.0f), zero = V4f::zero();
        const bool aligned = ((a(d) | a(n)) & 15) == 0;
        for (; left >= 8;)
        {
            const V4f d0 = aligned ? V4f::load(d) : V4f::loadu(d);
            const V4f d1 = aligned ? V4f::load(d + 4) : V4f::loadu(d + 4);
            if ((moveMask(cmpEq(d0, zero)) | moveMask(cmpEq(d1, zero))) != 0)
            {
                take(8);
                continue;
            }
            const V4f n0 = aligned ? V4f::load(n) : V4f::loadu(n);
            const V4f n1 = aligned ? V4f::load(n + 4) : V4f::loadu(n + 4);
            const V4f q0 = refined(n0, d0, one), q1 = refined(n1, d1, one);
            q0.storeu(q), q1.storeu(q + 4);
            d += 8, n += 8, q += 8, left -= 8;
        }
        if (left >= 4)
            take(4);
    }
    if (left >= 2)
        take(2);
    if (left != 0)
        take(1);
    return flag ? 1 : 0;
}

// ---- Classes 2 and 3 ---------------------------------------------------------------------------------
inline float exactOrZeroRule(float n, float d)
{
    return d == 0.0f ? zeroDivisorResult(n, kPatternNan) : n / d;
}

// A block of k (1 to 4) elements divided exactly: one 4-lane division, or lane by lane around a zero
// divisor. Blocks under 4 repeat their elements across the other lanes.
inline bool exactBlock(const float* d, const float* n, float* q, uint32_t k)
{
    float D[4], N[4], Q[4];
    for (uint32_t i = 0; i < 4; ++i)
        D[i] = loadAny(d + i % k), N[i] = loadAny(n + i % k);
    const V4f dv = V4f::loadu(D);
    if (moveMask(cmpEq(dv, V4f::zero())) == 0)
    {
        (V4f::loadu(N) / dv).storeu(Q);
        std::memcpy(q, Q, 4 * k);
        return false;
    }
    for (uint32_t i = 0; i < k; ++i)
        Q[i] = exactOrZeroRule(N[i], D[i]);
    std::memcpy(q, Q, 4 * k);
    return true;
}

inline int bodyClass23(const float* d, const float* n, float* q, int32_t count)
{
    constexpr uint32_t kFlagsKept = 0x1 | 0x4; // invalid operation, divide by zero
    const uint32_t entry = _mm_getcsr();
    uint32_t left = static_cast<uint32_t>(count);
    bool flag = false;
    while (left != 0 && (reinterpret_cast<uintptr_t>(q) & 15) >= 4)
    {
        const float dv = loadAny(d++);
        flag |= dv == 0.0f;
        storeAny(q++, exactOrZeroRule(loadAny(n++), dv));
        --left;
    }
    const V4f one = V4f::broadcast(1.0f);
    const V4i magMask = V4i::broadcast(0x7FFFFFFF), smallest = V4i::broadcast(0x00800000);
    for (; left >= 16; left -= 16, d += 16, n += 16, q += 16)
    {
        // Refined only when every divisor is comfortably normal (or infinite or NaN): zeros, denormals and
        // 2^-126 itself, whose estimate could overflow, go the exact way.
        int small = 0;
        for (int b = 0; b < 16; b += 4)
        {
            const V4i bits = bitAnd(asInts(V4f::loadu(d + b)), magMask);
            small |= moveMaskBytes(cmpGt(bits, smallest)) ^ 0xFFFF;
        }
        if (small == 0)
        {
            for (int b = 0; b < 16; b += 4)
                refined(V4f::loadu(n + b), V4f::loadu(d + b), one).storeu(q + b);
            continue;
        }
        for (int b = 0; b < 16; b += 4)
            flag |= exactBlock(d + b, n + b, q + b, 4);
    }
    for (uint32_t k = 8; k != 0; k /= 2)
        if (left >= k)
        {
            for (uint32_t b = 0; b < k; b += 4)
                flag |= exactBlock(d + b, n + b, q + b, k < 4 ? k : 4);
            d += k, n += k, q += k, left -= k;
        }
    const uint32_t now = _mm_getcsr();
    if ((now & kFlagsKept) != (entry & kFlagsKept))
        _mm_setcsr((now & ~kFlagsKept) | (entry & kFlagsKept));
    return flag ? 1 : 0;
}

#if defined(__AVX__)
// ---- Class 5 -----------------------------------------------------------------------------------------
// Every element is refined on its own, whatever its neighbours; a zero divisor is replaced by 1.0 for the
// estimate and its lane then receives the zero-divisor result (the numerator tested by its bits, so a
// denormal numerator gives an infinity).
// Quotients of 8 lanes; returns whether a divisor compared equal to zero.
inline bool block8(const float* d, const float* n, float* q)
{
    const V8f dv = V8f::loadu(d), nv = V8f::loadu(n), one = V8f::broadcast(1.0f);
    const V8f isZero = cmpEq(dv, V8f::zero());
    const V8f r = refined(nv, select(isZero, one, dv), one);
    if (moveMask(isZero) == 0)
    {
        r.storeu(q);
        return false;
    }
    const V8f sign = bitAnd(nv, V8f::splatBits(0x80000000u));
    const V8f inf = bitOr(sign, V8f::splatBits(0x7F800000u));
    const V8f magnitude = bitAndNot(sign, nv);
    // The bit test on a zero numerator: only +0 and -0 count, whatever denormals-are-zero says.
    const V8f bitsZero = asFloats(cmpEq(asInts(magnitude), V8i::zero()));
    const V8f nanLanes = bitOr(bitsZero, cmpUnordered(nv, nv));
    const V8f zeroRule = select(nanLanes, V8f::splatBits(kPatternNan), inf);
    select(isZero, zeroRule, r).storeu(q);
    return true;
}

// k (under 8) elements through one block whose other lanes hold 1.0.
inline bool partial(const float* d, const float* n, float* q, uint32_t k)
{
    alignas(64) float buf[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::memcpy(buf, d, 4 * k);
    std::memcpy(buf + 8, n, 4 * k);
    const bool z = block8(buf, buf + 8, buf);
    std::memcpy(q, buf, 4 * k);
    return z;
}

inline int body8(const float* d, const float* n, float* q, int32_t count)
{
    uint32_t left = static_cast<uint32_t>(count);
    bool flag = false;
    const auto a = reinterpret_cast<uintptr_t>(q);
    if ((a & 3) == 0 && (a & 31) != 0)
    {
        const uint32_t h = 8 - static_cast<uint32_t>((a & 31) / 4);
        const uint32_t k = h < left ? h : left;
        flag |= partial(d, n, q, k);
        d += k, n += k, q += k, left -= k;
    }
    for (; left >= 8; left -= 8, d += 8, n += 8, q += 8)
        flag |= block8(d, n, q);
    if (left != 0)
        flag |= partial(d, n, q, left);
    clearUpper();
    return flag ? 1 : 0;
}
#endif

template <int (*Body)(const float*, const float*, float*, int32_t)>
VpStatus divChecked(const float* divisors, const float* numerators, float* dst, int32_t count)
{
    if (divisors == nullptr || numerators == nullptr || dst == nullptr)
        return VP_ERR_NULL_PTR;
    if (count <= 0)
        return VP_ERR_SIZE;
    return Body(divisors, numerators, dst, count) != 0 ? VP_WARN_DIV_BY_ZERO : VP_OK;
}
} // namespace
} // namespace div
} // namespace vpk::VP_CLASS_NS

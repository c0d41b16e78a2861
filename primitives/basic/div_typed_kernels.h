// Division kernels of further element types: a float32 value over an array, complex float32, float64 and
// complex float64 quotients, and integer quotients with a scale factor (the quotient times 2^-sf), rounded by
// the thread's rounding mode and saturated to the element type. Each array kernel returns 1 when a divisor
// was zero. Scale factors far outside the element's range are clamped where the clamped factor gives the
// same rounded result, so no intermediate overflows into an infinity or a NaN.
#pragma once

#include <cmath>
#include <cstring>

#include "basic/div_kernels.h"
#include "math/scaled_f64.h"

namespace vpk::VP_CLASS_NS::div_typed
{
namespace
{
using div::refined;

// ---- Rounding and saturation ------------------------------------------------------------------------
inline int32_t roundClamped(double q, double lo, double hi)
{
    return roundLane0ToInt(V2d::lane0Only(q < lo ? lo : q > hi ? hi : q));
}
inline int32_t roundClamped(float q, float lo, float hi)
{
    return roundLane0ToInt(V4f::lane0Only(q < lo ? lo : q > hi ? hi : q));
}
// A zero divisor's integer result: 0 for a zero numerator, else the limit of the numerator's sign.
template <typename T> T zeroDivisorInt(double n, T lo, T hi)
{
    return n == 0 ? T{0} : n > 0 ? hi : lo;
}

// R(n, d) on one lane.
inline float refinedOne(float n, float d)
{
    return lane0(refined(V4f::lane0Only(n), V4f::lane0Only(d), V4f::broadcast(1.0f)));
}
// Elements before the destination reaches 16-byte alignment (none when it never can).
template <typename T> uint32_t headCount(const T* dst, uint32_t count)
{
    const uintptr_t a = addressOf(dst);
    if (a % sizeof(T) != 0)
        return 0;
    const uint32_t h = static_cast<uint32_t>((16 - (a & 15)) & 15) / sizeof(T);
    return h < count ? h : count;
}

// ---- float32 value over an array, classes 0, 1, 4 ----------------------------------------------------
// The grouping of the element-wise division with the value as every numerator, except that a group of 8
// with a zero divisor is split into its two halves, each refined or lane by lane on its own.
inline int valueByF32(const float* d, float value, float* q, int32_t count)
{
    uint32_t left = static_cast<uint32_t>(count);
    bool flag = false;
    const float values[8] = {value, value, value, value, value, value, value, value};
    const auto take = [&](uint32_t k)
    {
        flag |= div::groupClass014(d, values, q, k);
        d += k, q += k, left -= k;
    };
    if (((addressOf(d) | addressOf(q)) & 3) != 0)
    {
        while (left >= 4)
            take(4);
    }
    else
    {
        if ((addressOf(q) & 7) == 4)
            take(1);
        if (left != 0 && (addressOf(q) & 15) == 8)
            take(left >= 2 ? 2 : 1);
        while (left >= 4)
            take(4); // a group of 8 is two groups of 4 that decide on their own
    }
    if (left >= 2)
        take(2);
    if (left != 0)
        take(1);
    return flag ? 1 : 0;
}

// ---- Complex quotients: the plain formula's window ----------------------------------------------------
// The magnitude bits of a part, and the window of parts the plain complex formula serves, per element type.
inline uint32_t magnitudeBits(float x)
{
    return bitsOf(x) & 0x7FFFFFFFu;
}
inline uint64_t magnitudeBits(double x)
{
    return bitsOfD(x) & 0x7FFFFFFFFFFFFFFFull;
}
template <typename T> struct Window;
template <> struct Window<float> // [2^-62, 2^62)
{
    static constexpr uint32_t kLow = 0x20800000u, kHigh = 0x5E800000u, kInfinity = 0x7F800000u;
};
template <> struct Window<double> // [2^-510, 2^510)
{
    static constexpr uint64_t kLow = 0x2010000000000000ull, kHigh = 0x5FD0000000000000ull,
                              kInfinity = 0x7FF0000000000000ull;
};
// An element whose parts are all finite, one of them neither zero nor inside the window.
template <typename T> inline bool outsideWindow(const T* d, const T* n)
{
    using W = Window<T>;
    const T parts[4] = {d[0], d[1], n[0], n[1]};
    bool outside = false;
    for (const T x : parts)
    {
        const auto a = magnitudeBits(x);
        if (a >= W::kInfinity)
            return false; // infinite or NaN
        outside |= a != 0 && (a < W::kLow || a >= W::kHigh);
    }
    return outside;
}

// ---- Complex float32 ----------------------------------------------------------------------------------
// n conj(d) / s with s = dr^2 + di^2, 1/s from the estimate and one Newton step r (2 - s r). A zero s (also
// one that underflows below the smallest normal) gives NaN 0x7FC00000 in both parts. That holds where every
// part is zero or of magnitude in [2^-62, 2^62): the products, s, 1/s and the sums stay normal and finite.
// An element with finite parts outside that window is divided in float64 instead, where none of them can
// overflow or underflow, so every quotient whose true value is a normal float comes out within an ulp; only
// a zero divisor gives NaN there. An infinite or NaN part keeps the float32 formula's result.

// Returns 1 for a zero divisor (as the processor reads it: a denormal part under denormals-are-zero is 0).
inline bool c32InFloat64(const float* d, const float* n, float* q)
{
    const double dr = d[0], di = d[1], nr = n[0], ni = n[1];
    const double s = dr * dr + di * di;
    if (s == 0)
    {
        q[0] = q[1] = floatOf(div::kQuietNan);
        return true;
    }
    q[0] = static_cast<float>((nr * dr + ni * di) / s);
    q[1] = static_cast<float>((ni * dr - nr * di) / s);
    return false;
}
inline int divC32(const float* d, const float* n, float* q, int32_t count)
{
    bool flag = false;
    const V4f two = V4f::broadcast(2.0f), smallest = V4f::splatBits(0x00800000u);
    const V4f nan = V4f::splatBits(div::kQuietNan);
    for (uint32_t i = 0, left = static_cast<uint32_t>(count); left != 0;)
    {
        const uint32_t k = left >= 2 ? 2 : 1; // complex elements in this vector
        float D[4] = {1, 1, 1, 1}, N[4] = {0, 0, 0, 0}, Q[4];
        std::memcpy(D, d + 2 * i, 8 * k);
        std::memcpy(N, n + 2 * i, 8 * k);
        const V4f dv = V4f::loadu(D), nv = V4f::loadu(N);
        const V4f dre = permute<0, 0, 2, 2>(dv), dim = permute<1, 1, 3, 3>(dv);
        const V4f s = dre * dre + dim * dim;
        const V4f r0 = rcp(s);
        const V4f r = r0 * (two - s * r0);
        // (nr dr + ni di, ni dr - nr di)
        const V4f nsw = permute<1, 0, 3, 2>(nv);
        const V4f p1 = nv * dre, p2 = nsw * dim;
        const V4f numer = select(asFloats(V4i::splatBits64(0xFFFFFFFFu)), p1 + p2, p1 - p2);
        const V4f zero = cmpLt(bitAnd(s, asFloats(V4i::broadcast(0x7FFFFFFF))), smallest);
        const int zeroLanes = moveMask(zero);
        select(zero, nan, numer * r).storeu(Q);
        for (uint32_t e = 0; e < k; ++e)
            flag |= outsideWindow(D + 2 * e, N + 2 * e) ? c32InFloat64(D + 2 * e, N + 2 * e, Q + 2 * e)
                                                        : ((zeroLanes >> (2 * e)) & 1) != 0;
        std::memcpy(q + 2 * i, Q, 8 * k);
        i += k, left -= k;
    }
    return flag ? 1 : 0;
}

// ---- float64 ----------------------------------------------------------------------------------------
constexpr uint64_t kQuietNanD = 0x7FF8000000000000ull;
// Exact quotient, or the zero-divisor rule: +-infinity by the numerator's sign, NaN for a zero numerator.
inline double exactF64(double n, double d, bool& flag)
{
    if (d != 0)
        return n / d;
    flag = true;
    if (n > 0)
        return doubleOf(0x7FF0000000000000ull);
    if (n < 0)
        return doubleOf(0xFFF0000000000000ull);
    return n == 0 ? doubleOf(kQuietNanD) : n;
}
// A product fit for its reciprocal: finite and normal.
inline bool normalProduct(double p)
{
    const double m = std::fabs(p);
    return m >= 0x1p-1022 && m <= 0x1.fffffffffffffp+1023;
}

// Classes 0, 1, 4: one division for the products of the even- and of the odd-indexed divisors of a group of
// 8; each quotient n (1/P times the other three divisors of its lane), its pattern then rounded to a multiple
// of 4 units in the last place.
inline void groupF64Pairs(const double* d, const double* n, double* q, bool& flag)
{
    const V2d a01 = V2d::loadu(d), a23 = V2d::loadu(d + 2), a45 = V2d::loadu(d + 4), a67 = V2d::loadu(d + 6);
    const V2d p0123 = a01 * a23, p4567 = a45 * a67, p = p0123 * p4567;
    double P[2];
    p.storeu(P);
    if (!normalProduct(P[0]) || !normalProduct(P[1]))
    {
        for (int i = 0; i < 8; ++i)
            q[i] = exactF64(n[i], d[i], flag);
        return;
    }
    const V2d inv = V2d::broadcast(1.0) / p;
    const V2d others[4] = {a23 * p4567, a01 * p4567, a67 * p0123, a45 * p0123};
    for (int k = 0; k < 4; ++k)
    {
        double Q[2];
        (V2d::loadu(n + 2 * k) * (inv * others[k])).storeu(Q);
        for (int j = 0; j < 2; ++j)
            q[2 * k + j] = doubleOf((bitsOfD(Q[j]) + 2) & ~uint64_t{3});
    }
}

// Classes 2, 3: one division for the product of divisors 0 to 3 and one for 4 to 7; no change of the low
// bits; the whole group exact when either product is zero, denormal, infinite or NaN.
inline void groupF64Quads(const double* d, const double* n, double* q, bool& flag)
{
    double P[2], O[8];
    for (int h = 0; h < 2; ++h)
    {
        const double* e = d + 4 * h;
        const double p01 = e[0] * e[1], p23 = e[2] * e[3];
        P[h] = p01 * p23;
        O[4 * h] = e[1] * p23, O[4 * h + 1] = e[0] * p23, O[4 * h + 2] = p01 * e[3],
              O[4 * h + 3] = p01 * e[2];
    }
    if (!normalProduct(P[0]) || !normalProduct(P[1]))
    {
        for (int i = 0; i < 8; ++i)
            q[i] = exactF64(n[i], d[i], flag);
        return;
    }
    const V2d inv = V2d::broadcast(1.0) / V2d::loadu(P);
    const V2d lo = interleaveLo(inv, inv), hi = interleaveHi(inv, inv);
    for (int k = 0; k < 4; ++k)
        (V2d::loadu(n + 2 * k) * ((k < 2 ? lo : hi) * V2d::loadu(O + 2 * k))).storeu(q + 2 * k);
}

// The arrays may sit at any 4-byte offset, so elements are copied through local arrays.
template <bool Quads> int divF64(const double* d, const double* n, double* q, int32_t count)
{
    bool flag = false;
    uint32_t left = static_cast<uint32_t>(count);
    const auto single = [&] { storeAny(q++, exactF64(loadAny(n++), loadAny(d++), flag)); };
    for (uint32_t h = headCount(q, left); h != 0; --h, --left)
        single();
    for (; left >= 8; left -= 8, d += 8, n += 8, q += 8)
    {
        double D[8], N[8], Q[8];
        std::memcpy(D, d, sizeof D);
        std::memcpy(N, n, sizeof N);
        Quads ? groupF64Quads(D, N, Q, flag) : groupF64Pairs(D, N, Q, flag);
        std::memcpy(q, Q, sizeof Q);
    }
    for (; left != 0; --left)
        single();
    return flag ? 1 : 0;
}

// ---- Complex float64 ----------------------------------------------------------------------------------
// n conj(d) (1/s); two elements share one division 1/(s0 s1). A shared product that is not normal with a
// normal reciprocal (a zero, underflowing or overflowing s) sends both elements to their own division;
// s = 0 gives NaN in both parts. That holds where every part is zero or of magnitude in [2^-510, 2^510):
// the products, s and the sums stay normal and finite. An element with finite parts outside that window
// (and its partner) is divided on its own with each part held as a fraction and a power of two, so every
// quotient whose true value is finite and normal comes out within a few ulp; only a zero divisor gives NaN
// there. An infinite or NaN part keeps the formula's result.
inline void c64Separately(const double* d, const double* n, double* q, bool& flag)
{
    const double s = d[0] * d[0] + d[1] * d[1];
    const double re = n[0] * d[0] + n[1] * d[1], im = n[1] * d[0] - n[0] * d[1];
    if (s == 0)
    {
        flag = true;
        q[0] = q[1] = doubleOf(kQuietNanD);
        return;
    }
    q[0] = re / s, q[1] = im / s;
}
inline void c64Scaled(const double* d, const double* n, double* q, bool& flag)
{
    using namespace scaled;
    const Wide dr = wideOf(d[0]), di = wideOf(d[1]), nr = wideOf(n[0]), ni = wideOf(n[1]);
    const Wide s = plus(times(dr, dr), times(di, di));
    if (s.m == 0) // a zero divisor as the processor reads it (denormals-are-zero)
    {
        flag = true;
        q[0] = q[1] = doubleOf(kQuietNanD);
        return;
    }
    q[0] = quotient(plus(times(nr, dr), times(ni, di)), s);
    q[1] = quotient(minus(times(ni, dr), times(nr, di)), s);
}
inline void c64Alone(const double* d, const double* n, double* q, bool& flag)
{
    if (outsideWindow(d, n))
        c64Scaled(d, n, q, flag);
    else
        c64Separately(d, n, q, flag);
}
inline int divC64(const double* dArr, const double* nArr, double* qArr, int32_t count)
{
    bool flag = false;
    uint32_t left = static_cast<uint32_t>(count);
    double d[4], n[4], q[4];
    for (; left >= 2; left -= 2, dArr += 4, nArr += 4, qArr += 4)
    {
        std::memcpy(d, dArr, sizeof d);
        std::memcpy(n, nArr, sizeof n);
        const double s0 = d[0] * d[0] + d[1] * d[1], s1 = d[2] * d[2] + d[3] * d[3];
        const double p = s0 * s1;
        if (!normalProduct(p) || std::fabs(p) > 0x1p1022 || outsideWindow(d, n) ||
            outsideWindow(d + 2, n + 2))
        {
            c64Alone(d, n, q, flag);
            c64Alone(d + 2, n + 2, q + 2, flag);
            std::memcpy(qArr, q, sizeof q);
            continue;
        }
        const double inv = 1.0 / p;
        const double is[2] = {s1 * inv, s0 * inv};
        for (int k = 0; k < 2; ++k)
        {
            const double* e = d + 2 * k;
            const double* m = n + 2 * k;
            q[2 * k] = (m[0] * e[0] + m[1] * e[1]) * is[k];
            q[2 * k + 1] = (m[1] * e[0] - m[0] * e[1]) * is[k];
        }
        std::memcpy(qArr, q, sizeof q);
    }
    if (left != 0)
    {
        std::memcpy(d, dArr, 16);
        std::memcpy(n, nArr, 16);
        c64Alone(d, n, q, flag);
        std::memcpy(qArr, q, 16);
    }
    return flag ? 1 : 0;
}

// ---- Integers in float64 -----------------------------------------------------------------------------
// n 2^-sf / d for int32 or int16 numerators; the result clamped to [lo, hi] and rounded.
template <typename N, typename D, typename Q>
int divScaledInF64(const D* d, const N* n, Q* q, int32_t count, int32_t sf, double lo, double hi)
{
    bool flag = false;
    const int32_t s = sf < -900 ? -900 : sf > 900 ? 900 : sf;
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i)
    {
        const double nv = loadAny(n + i), dv = loadAny(d + i);
        Q r;
        if (dv == 0)
        {
            flag = true;
            r = zeroDivisorInt<Q>(nv, static_cast<Q>(lo), static_cast<Q>(hi));
        }
        else
            r = static_cast<Q>(roundClamped(std::ldexp(nv, -s) / dv, lo, hi));
        storeAny(q + i, r);
    }
    return flag ? 1 : 0;
}

// int16 in float32 (sf from -5 on) or float64 (sf of -6 or less): R for the elements of whole blocks of 8
// after the destination's alignment head, a division for the others.
inline int divScaledS16(const int16_t* d, const int16_t* n, int16_t* q, int32_t count, int32_t sf)
{
    if (sf <= -6)
        return divScaledInF64(d, n, q, count, sf < -64 ? -64 : sf, -32768.0, 32767.0);
    const int32_t s = sf > 100 ? 100 : sf; // a larger factor rounds the same way
    bool flag = false;
    const uint32_t total = static_cast<uint32_t>(count), head = headCount(q, total);
    const uint32_t blocksEnd = head + (total - head) / 8 * 8;
    for (uint32_t i = 0; i < total; ++i)
    {
        const float nv = loadAny(n + i), dv = loadAny(d + i);
        int16_t r;
        if (dv == 0)
        {
            flag = true;
            r = zeroDivisorInt<int16_t>(nv, -32768, 32767);
        }
        else
        {
            const float num = s < 0 ? std::ldexp(nv, -s) : nv, den = s > 0 ? std::ldexp(dv, s) : dv;
            const float v = i >= head && i < blocksEnd ? refinedOne(num, den) : num / den;
            r = static_cast<int16_t>(roundClamped(v, -32768.0f, 32767.0f));
        }
        storeAny(q + i, r);
    }
    return flag ? 1 : 0;
}

// Unsigned bytes in float32: blocks of 8 after the alignment head use the estimate refined as
// y (1 + e)(1 + e^2), the others a division.
inline int divScaledU8(const uint8_t* d, const uint8_t* n, uint8_t* q, int32_t count, int32_t sf)
{
    const int32_t s = sf < -16   ? -16
                      : sf > 100 ? 100
                                 : sf; // beyond these every quotient saturates or rounds alike
    bool flag = false;
    const uint32_t total = static_cast<uint32_t>(count), head = headCount(q, total);
    const uint32_t blocksEnd = head + (total - head) / 8 * 8;
    for (uint32_t i = 0; i < total; ++i)
    {
        const float nv = n[i], dv = d[i];
        if (dv == 0)
        {
            flag = true;
            q[i] = nv == 0 ? 0 : 255;
            continue;
        }
        const float num = s < 0 ? std::ldexp(nv, -s) : nv, den = s > 0 ? std::ldexp(dv, s) : dv;
        float v;
        if (i >= head && i < blocksEnd)
        {
            const float r = lane0(rcp(V4f::lane0Only(den)));
            const float e = 1.0f - den * r, y = num * r;
            v = y * (1.0f + e) * (1.0f + e * e);
        }
        else
            v = num / den;
        q[i] = static_cast<uint8_t>(roundClamped(v, 0.0f, 255.0f));
    }
    return flag ? 1 : 0;
}

// Complex int16 in float64: n conj(d) 2^-sf / s, both parts rounded and saturated. A zero divisor gives each
// part the limit of its numerator part's sign (0 for a zero part).
inline int divScaledCs16(const int16_t* d, const int16_t* n, int16_t* q, int32_t count, int32_t sf)
{
    bool flag = false;
    const int32_t s = sf < -64 ? -64 : sf > 900 ? 900 : sf;
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i)
    {
        const double dr = loadAny(d + 2 * i), di = loadAny(d + 2 * i + 1);
        const double nr = loadAny(n + 2 * i), ni = loadAny(n + 2 * i + 1);
        const double m = dr * dr + di * di;
        int16_t re, im;
        if (m == 0)
        {
            flag = true;
            re = zeroDivisorInt<int16_t>(nr, -32768, 32767), im = zeroDivisorInt<int16_t>(ni, -32768, 32767);
        }
        else
        {
            re = static_cast<int16_t>(roundClamped(std::ldexp(nr * dr + ni * di, -s) / m, -32768.0, 32767.0));
            im = static_cast<int16_t>(roundClamped(std::ldexp(ni * dr - nr * di, -s) / m, -32768.0, 32767.0));
        }
        storeAny(q + 2 * i, re), storeAny(q + 2 * i + 1, im);
    }
    return flag ? 1 : 0;
}

// ---- Division by one value ------------------------------------------------------------------------------
// The float32 factor 2^-sf / value times each element, rounded and saturated. The caller has excluded a zero
// value.
template <typename T>
void scalarScaled(const T* src, T value, T* dst, int32_t count, int32_t sf, float lo, float hi)
{
    const int32_t s = sf < -64 ? -64 : sf > 64 ? 64 : sf;
    const float factor = std::ldexp(1.0f, -s) / static_cast<float>(value);
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i)
        storeAny(dst + i,
                 static_cast<T>(roundClamped(static_cast<float>(loadAny(src + i)) * factor, lo, hi)));
}

// Complex int16 by one complex int16 value (real part in the low half of the word): products with conj(value)
// and the float64 factor 2^-sf / |value|^2 (exact for every value, -32768 - 32768i included).
inline void scalarScaledCs16(const int16_t* src, uint32_t value, int16_t* dst, int32_t count, int32_t sf)
{
    const double vr = static_cast<int16_t>(value & 0xFFFF), vi = static_cast<int16_t>(value >> 16);
    const int32_t s = sf < -64 ? -64 : sf > 900 ? 900 : sf;
    const double factor = std::ldexp(1.0, -s) / (vr * vr + vi * vi);
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i)
    {
        const double nr = loadAny(src + 2 * i), ni = loadAny(src + 2 * i + 1);
        storeAny(dst + 2 * i,
                 static_cast<int16_t>(roundClamped((nr * vr + ni * vi) * factor, -32768.0, 32767.0)));
        storeAny(dst + 2 * i + 1,
                 static_cast<int16_t>(roundClamped((ni * vr - nr * vi) * factor, -32768.0, 32767.0)));
    }
}

// One unsigned 16-bit value over each element: R in float32, rounded; a zero element gives 65535.
inline int valueByU16(const uint16_t* d, uint16_t value, uint16_t* q, int32_t count)
{
    bool flag = false;
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i)
    {
        const uint16_t dv = loadAny(d + i);
        uint16_t r = 65535;
        if (dv == 0)
            flag = true;
        else
            r = static_cast<uint16_t>(roundClamped(refinedOne(value, dv), 0.0f, 65535.0f));
        storeAny(q + i, r);
    }
    return flag ? 1 : 0;
}
} // namespace
} // namespace vpk::VP_CLASS_NS::div_typed

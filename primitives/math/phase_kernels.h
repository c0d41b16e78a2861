// Phase atan2(im, re) of complex float32 values: the ratio of the smaller to the larger part magnitude
// lies in [0, 1], a rational approximation gives its arctangent, and fix-ups by pi/2 and pi place it in
// the right octant. Zeros, infinities, NaNs and ratios that leave the float32 range take a per-element
// path. Class 5 runs two groups of four per iteration in 8-lane registers, each lane with the same
// operations, so every class gives the same bits.
#pragma once

#include <math.h>

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
template <typename V> inline V refinedRcp(V a)
{
    const V r = rcp(a);
    return r * (V::splatBits(0x40000000u) - a * r);
}

// The value of a float32 as a double, also for a denormal while denormals are treated as zero (an integer
// conversion and a product of normal doubles, neither of which the mode touches).
inline double exactDouble(uint32_t b)
{
    if ((b & 0x7f800000u) != 0)
        return static_cast<double>(floatOf(b));
    const double m = static_cast<double>(static_cast<int32_t>(b & 0x007fffffu)) * 0x1p-149;
    return (b & 0x80000000u) != 0 ? -m : m;
}

// The phase of one element with a zero, infinite or NaN part, or whose ratio overflowed, from its bits.
inline float phaseSpecial(uint32_t rb, uint32_t ib)
{
    const uint32_t ra = rb & 0x7fffffffu, ia = ib & 0x7fffffffu, s = ib & 0x80000000u;
    const bool imNan = ia > 0x7f800000u, imInf = ia == 0x7f800000u;
    if (ra == 0)
        return ia == 0 ? 0.0f : imNan ? floatOf(ia) : floatOf(0x3fc90fdbu | s);
    if (ra > 0x7f800000u)
        return floatOf(ra);
    if (imNan)
        return floatOf(ia);
    if (ra == 0x7f800000u)
    {
        if ((rb & 0x80000000u) != 0)
            return floatOf((imInf ? 0x4016cbe4u : 0x40490fdbu) | s);
        return imInf ? floatOf(0x3f490fdbu | s) : 0.0f;
    }
    if (imInf)
        return floatOf(0x3fc90fdbu | s);
    // Both parts finite: a denormal real part or a ratio beyond the float32 range. The angle of the
    // exact values, which double precision holds without overflow.
    return static_cast<float>(atan2(exactDouble(ib), exactDouble(rb)));
}

// Lanes of a where the compare mask is set, else lanes of b, in bit operations: the compiler turns an 8-lane
// blend of a compare result into single-lane branches on class 5, which has no 256-bit integer compares.
template <typename V> inline V choose(V mask, V a, V b)
{
    return bitOr(bitAnd(mask, a), bitAndNot(mask, b));
}

// The angle from the ratio t = |im| / |re|, lane by lane for any vector width: u = t or 1/t, whichever lies
// in [0, 1], the rational arctangent of u, then the octant from t > 1, the sign of re and the sign of im.
// Computing 1/t in lanes that keep t changes nothing they store.
template <typename V> inline V angleOfRatio(V t, V negRe, V signIm)
{
    const V one = V::splatBits(0x3f800000u);
    const V big = cmpGt(t, one);
    V u = t;
    if (moveMask(big) != 0)
        u = choose(big, refinedRcp(t), t);
    const V w = u * u;
    V nn = V::splatBits(0x3c0c443bu) * w + V::splatBits(0x3e8f9e4bu);
    nn = nn * w + V::splatBits(0x3f8f63d4u);
    nn = nn * w + one;
    nn = u * nn;
    V dd = V::splatBits(0x3d48c6abu) * w + V::splatBits(0x3f10a5dfu);
    dd = dd * w + V::splatBits(0x3fba0e7du);
    dd = dd * w + one;
    V angle = nn * refinedRcp(dd);
    angle = choose(big, V::splatBits(0x3fc90fdbu) - angle, angle);
    angle = choose(negRe, V::splatBits(0x40490fdbu) - angle, angle);
    return bitOr(angle, signIm);
}

// The lanes set in special replaced by the special-value phase of their element, after the vector results
// were stored to out (at any address).
template <int Lanes, typename V> inline void storeSpecialPhases(V re, V im, int special, float* out)
{
    alignas(32) float rf[Lanes], imf[Lanes];
    re.store(rf);
    im.store(imf);
    for (int j = 0; j < Lanes; ++j)
        if ((special >> j) & 1)
            storeAny(out + j, phaseSpecial(bitsOf(rf[j]), bitsOf(imf[j])));
}

// The lanes of the groups of four in which a lane asks for the exact division (bit j of asked for lane j):
// all of them for one group.
inline V4f exactGroups(V4f, int)
{
    return V4f::splatBits(0xffffffffu);
}
#if defined(__AVX__)
inline V8f exactGroups(V8f, int asked)
{
    const V4f all = V4f::splatBits(0xffffffffu), none = V4f::zero();
    return fromHalves((asked & 0x0f) != 0 ? all : none, (asked & 0xf0) != 0 ? all : none);
}
#endif

// One group of four (V4f), or two at once in class 5 (V8f: lanes 0-3 one group, 4-7 the next), re and im
// lanes; writes the phases to out (after the inputs were read). Every lane takes the same operations at
// either width; the exact division is chosen per group of four.
template <typename V> inline void phaseGroup(V re, V im, float* out)
{
    const V absMask = V::splatBits(0x7fffffffu), one = V::splatBits(0x3f800000u);
    const V largest = V::splatBits(0x7f7fffffu);
    const V negRe = cmpLt(re, V::zero());
    const V signIm = bitAnd(im, V::splatBits(0x80000000u));
    const V a0 = bitAnd(re, absMask), b = bitAnd(im, absMask);
    const V aZero = cmpEq(a0, V::zero());
    const V aBad = cmpNotLe(a0, largest); // infinite or NaN
    const V bBad = cmpNotLe(b, largest);
    const V a = choose(aZero, one, a0);

    V t;
    const int exact = moveMask(cmpNotLt(a, V::splatBits(0x7b4097ceu)));
    if (exact == 0)
        t = b * refinedRcp(a);
    else
    {
        // Each path sees 1.0 in the lanes whose result the other gives, so neither raises a flag for them.
        const V groups = exactGroups(a, exact);
        t = choose(groups, b / choose(groups, a, one), b * refinedRcp(choose(groups, one, a)));
    }
    const V tBad = cmpNotLe(bitAnd(t, absMask), largest);

    const V angle = angleOfRatio(t, negRe, signIm);
    const int special = moveMask(bitOr(bitOr(aZero, aBad), bitOr(bBad, tBad)));
    angle.storeu(out);
    if (special != 0)
        storeSpecialPhases<static_cast<int>(sizeof(V) / sizeof(float))>(re, im, special, out);
}

// Invalid and underflow are raised by lanes whose values the special path replaces; the kernels clear both
// flags before returning.
inline void clearPhaseFlags()
{
    const unsigned csr = _mm_getcsr();
    if ((csr & 0x11u) != 0)
        _mm_setcsr(csr & ~0x11u);
}

// src holds 2n floats (re, im interleaved). Source and destination may sit at any byte address.
inline void phaseKernel(const float* src, float* dst, int32_t n)
{
    int32_t i = 0;
#if defined(__AVX__)
    for (; n - i >= 8; i += 8)
    {
        // Elements 0-1 and 4-5, then 2-3 and 6-7, regrouped so that each half holds four consecutive
        // elements: (e0 e1 e2 e3 | e4 e5 e6 e7) once split into parts.
        const V8f c0 = V8f::loadu(src + 2 * i), c1 = V8f::loadu(src + 2 * i + 8);
        const V8f first = lowHalves(c0, c1), second = highHalves(c0, c1);
        phaseGroup(evenLanes(first, second), oddLanes(first, second), dst + i);
    }
#endif
    for (; n - i >= 4; i += 4)
    {
        const V4f c0 = V4f::loadu(src + 2 * i), c1 = V4f::loadu(src + 2 * i + 4);
        phaseGroup(evenLanes(c0, c1), oddLanes(c0, c1), dst + i);
    }
    const int32_t rest = n - i;
    if (rest > 0)
    {
        alignas(16) float in[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, out[4];
        for (int32_t j = 0; j < 2 * rest; ++j)
            in[j] = loadAny(src + 2 * i + j);
        const V4f c0 = V4f::load(in), c1 = V4f::load(in + 4);
        phaseGroup(evenLanes(c0, c1), oddLanes(c0, c1), out);
        for (int32_t j = 0; j < rest; ++j)
            storeAny(dst + i + j, out[j]);
    }
    clearPhaseFlags();
}

// The same from separate arrays of real and imaginary parts (the last partial group padded with 1.0).
inline void phaseSplitKernel(const float* re, const float* im, float* dst, int32_t n)
{
    int32_t i = 0;
    for (; n - i >= 4; i += 4)
        phaseGroup(V4f::loadu(re + i), V4f::loadu(im + i), dst + i);
    const int32_t rest = n - i;
    if (rest > 0)
    {
        alignas(16) float r[4] = {1.0f, 1.0f, 1.0f, 1.0f}, m[4] = {1.0f, 1.0f, 1.0f, 1.0f}, out[4];
        for (int32_t j = 0; j < rest; ++j)
        {
            r[j] = loadAny(re + i + j);
            m[j] = loadAny(im + i + j);
        }
        phaseGroup(V4f::load(r), V4f::load(m), out);
        for (int32_t j = 0; j < rest; ++j)
            storeAny(dst + i + j, out[j]);
    }
    clearPhaseFlags();
}
} // namespace
} // namespace vpk::VP_CLASS_NS

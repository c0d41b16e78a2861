// Phase atan2(im, re) of complex float32 values: the ratio of the smaller to the larger part magnitude
// lies in [0, 1], a rational approximation gives its arctangent, and fix-ups by pi/2 and pi place it in
// the right octant. Zeros, infinities, NaNs and ratios that leave the float32 range take a per-element
// path.
#pragma once

#include <math.h>

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
inline V4f refinedRcp(V4f a)
{
    const V4f r = rcp(a);
    return r * (V4f::splatBits(0x40000000u) - a * r);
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

// One group of four: re and im lanes; writes the four phases to out (after the inputs were read).
inline void phaseGroup(V4f re, V4f im, float* out)
{
    const V4f absMask = V4f::splatBits(0x7fffffffu), one = V4f::splatBits(0x3f800000u);
    const V4i inf = V4i::splatBits(0x7f7fffffu);
    const V4f negRe = cmpLt(re, V4f::zero());
    const V4f signIm = bitAnd(im, V4f::splatBits(0x80000000u));
    const V4f a0 = bitAnd(re, absMask), b = bitAnd(im, absMask);
    const V4f aZero = cmpEq(a0, V4f::zero());
    const V4i aBad = cmpGt(asInts(a0), inf);
    const V4i bBad = cmpGt(asInts(b), inf);
    const V4f a = select(aZero, one, a0);

    V4f t;
    if (moveMask(cmpNotLt(a, V4f::splatBits(0x7b4097ceu))) != 0)
        t = b / a;
    else
        t = b * refinedRcp(a);
    const V4i tBad = cmpGt(asInts(bitAnd(t, absMask)), inf);

    const V4f big = cmpGt(t, one);
    V4f u = t;
    if (moveMask(big) != 0)
        u = select(big, refinedRcp(t), t);
    const V4f w = u * u;
    V4f nn = V4f::splatBits(0x3c0c443bu) * w + V4f::splatBits(0x3e8f9e4bu);
    nn = nn * w + V4f::splatBits(0x3f8f63d4u);
    nn = nn * w + one;
    nn = u * nn;
    V4f dd = V4f::splatBits(0x3d48c6abu) * w + V4f::splatBits(0x3f10a5dfu);
    dd = dd * w + V4f::splatBits(0x3fba0e7du);
    dd = dd * w + one;
    V4f angle = nn * refinedRcp(dd);
    angle = select(big, V4f::splatBits(0x3fc90fdbu) - angle, angle);
    angle = select(negRe, V4f::splatBits(0x40490fdbu) - angle, angle);
    angle = bitOr(angle, signIm);

    const int special = moveMask(bitOr(aZero, asFloats(bitOr(bitOr(aBad, bBad), tBad))));
    angle.storeu(out);
    if (special != 0)
    {
        alignas(16) float rf[4], imf[4];
        re.store(rf);
        im.store(imf);
        for (int j = 0; j < 4; ++j)
            if ((special >> j) & 1)
                out[j] = phaseSpecial(bitsOf(rf[j]), bitsOf(imf[j]));
    }
}

// Invalid and underflow are raised by lanes whose values the special path replaces; the kernels clear both
// flags before returning.
inline void clearPhaseFlags()
{
    const unsigned csr = _mm_getcsr();
    if ((csr & 0x11u) != 0)
        _mm_setcsr(csr & ~0x11u);
}

// src holds 2n floats (re, im interleaved).
inline void phaseKernel(const float* src, float* dst, int32_t n)
{
    int32_t i = 0;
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
            in[j] = src[2 * i + j];
        const V4f c0 = V4f::load(in), c1 = V4f::load(in + 4);
        phaseGroup(evenLanes(c0, c1), oddLanes(c0, c1), out);
        for (int32_t j = 0; j < rest; ++j)
            dst[i + j] = out[j];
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
            r[j] = re[i + j];
            m[j] = im[i + j];
        }
        phaseGroup(V4f::load(r), V4f::load(m), out);
        for (int32_t j = 0; j < rest; ++j)
            dst[i + j] = out[j];
    }
    clearPhaseFlags();
}
} // namespace
} // namespace vpk::VP_CLASS_NS

// Principal square root of complex float32 elements (interleaved re, im). With a = re/2 and b = im/2 (halved
// so that the squares overflow later): m = sqrt(a^2 + b^2), t = sqrt(m + |a|), u = |b| / t; the result is
// (t, u) for re >= 0 and (u, t) otherwise, its imaginary part carrying the input's sign.
//
// Steps of four elements per group: m and t from the reciprocal-square-root estimate with one Newton step
// each, u = |im| times t's refined reciprocal root, halved. The estimate serves only lanes whose a^2 + b^2 is
// a positive normal number. Classes 0-3 take steps of two groups, and a step holding any other lane is
// recomputed with exact roots and a division; class 4 takes single groups and replaces only the lanes out
// of range by their exact roots.
//
// The exact roots also serve lanes the estimate could not: where a^2 + b^2 underflows (a zero or tiny
// value would lose its imaginary part, (0, 1e-30) would give (0, 0)) or overflows while both parts are
// finite ((1e20, 0) would give (inf, 0)), the parts are scaled by an even power of two first and the
// result scaled back, so every finite input gets its root. Unscaled lanes are the plain single-precision
// roots.
#pragma once

#include "vp.h"
#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
namespace c32r
{
// Four elements: their real parts and their imaginary parts.
struct Parts
{
    V4f re, im;
};

inline V4f halfOf(V4f x)
{
    return x * V4f::splatBits(0x3F000000u);
}
inline V4f absOf(V4f x)
{
    return bitAnd(x, V4f::splatBits(0x7FFFFFFFu));
}

// The root of x as 0.5 x y (3 - x y^2) from the estimate y, folded as (y p - 3)(p (-1/2)) with p = x y;
// recip = (y p - 3)(y (-1/2)) is the refined reciprocal root.
inline V4f refinedRoot(V4f x, V4f& recip)
{
    const V4f y = rsqrt(x);
    const V4f p = x * y;
    const V4f q = y * p - V4f::splatBits(0x40400000u);
    recip = q * (y * V4f::splatBits(0xBF000000u));
    return q * (p * V4f::splatBits(0xBF000000u));
}

// (t, u) or (u, t) by the sign of re (-0 counts as non-negative), the input's imaginary sign on the second
// part (both parts are non-negative here).
inline Parts arrange(const Parts& z, V4f t, V4f u)
{
    const V4f nonNegative = cmpLe(V4f::zero(), z.re);
    const V4f im = select(nonNegative, u, t);
    return {select(nonNegative, t, u), bitOr(im, bitAnd(z.im, V4f::splatBits(0x80000000u)))};
}

// Estimated roots; inRange marks the lanes whose a^2 + b^2 lies in [2^-126, FLT_MAX], the only ones the
// estimate serves.
inline Parts estimated(const Parts& z, V4f& inRange)
{
    const V4f a = halfOf(z.re), b = halfOf(z.im);
    const V4f sumSquares = a * a + b * b;
    const V4i bits = asInts(sumSquares);
    inRange =
        asFloats(bitAnd(cmpGt(bits, V4i::splatBits(0x007FFFFFu)), cmpLt(bits, V4i::splatBits(0x7F800000u))));
    V4f unused;
    const V4f m = refinedRoot(sumSquares, unused);
    V4f recip;
    const V4f t = refinedRoot(m + absOf(a), recip);
    // |im| / 2t halved last: the same bits as |b| / t unless b or the result is denormal (then |b| would
    // have lost its last bit).
    return arrange(z, t, halfOf(absOf(z.im) * recip));
}

// Exact single-precision roots and a division. Lanes whose a^2 + b^2 underflows have their parts scaled by
// 2^88 (t scaled back by 2^-44); lanes where it overflows with both parts finite by 2^-64 (t by 2^32). The
// quotient takes the imaginary part scaled by the square root of that factor (2^44, 2^-32) and needs no
// scaling back, and is halved last: scaled by the full factor or halved first, a part far below the other
// would become denormal ((1e20, 1e-20) would lose bits of its 5e-31, or all of them under flush-to-zero).
inline Parts exact(const Parts& z)
{
    const V4f one = V4f::splatBits(0x3F800000u), infinity = V4f::splatBits(0x7F800000u);
    const V4f a0 = halfOf(z.re), b0 = halfOf(z.im);
    const V4f sumSquares0 = a0 * a0 + b0 * b0;
    const V4f small = cmpLt(sumSquares0, V4f::splatBits(0x00800000u));
    const V4f largest = V4f::splatBits(0x7F7FFFFFu);
    const V4f huge = bitAnd(cmpEq(sumSquares0, infinity),
                            bitAnd(cmpLe(absOf(z.re), largest), cmpLe(absOf(z.im), largest)));
    const V4f scaleIn =
        select(small, V4f::splatBits(0x6B800000u), select(huge, V4f::splatBits(0x1F800000u), one));
    const V4f scaleOut =
        select(small, V4f::splatBits(0x29800000u), select(huge, V4f::splatBits(0x4F800000u), one));
    const V4f rootIn =
        select(small, V4f::splatBits(0x55800000u), select(huge, V4f::splatBits(0x2F800000u), one));
    const V4f a = halfOf(z.re * scaleIn), b = halfOf(z.im * scaleIn);
    const V4f m = sqrt(a * a + b * b);
    const V4f t = sqrt(m + absOf(a));
    // t is 0 only for a zero input, whose b is 0 too: divide by 1 there (no divide-by-zero flag).
    V4f u = halfOf(absOf(z.im * rootIn) / select(cmpEq(t, V4f::zero()), one, t));
    // An infinite imaginary part gives an infinite root part, not inf / inf.
    u = select(cmpEq(absOf(b), infinity), infinity, u);
    return arrange(z, t * scaleOut, u);
}

inline Parts loadGroup(const float* s)
{
    const V4f lo = V4f::loadu(s), hi = V4f::loadu(s + 4);
    return {evenLanes(lo, hi), oddLanes(lo, hi)};
}
inline void storeGroup(float* d, const Parts& r)
{
    interleaveLo(r.re, r.im).storeu(d);
    interleaveHi(r.re, r.im).storeu(d + 4);
}

// One step of Groups x 4 elements. LaneGuard: only the lanes out of the estimate's range take exact roots;
// otherwise any such lane sends the whole step to the exact path.
template <int Groups, bool LaneGuard> inline void step(const float* s, float* d)
{
    Parts z[Groups], r[Groups];
    V4f inRange[Groups];
    int served = 0xF;
    for (int g = 0; g < Groups; ++g)
    {
        z[g] = loadGroup(s + 8 * g);
        r[g] = estimated(z[g], inRange[g]);
        served &= moveMask(inRange[g]);
    }
    if (served != 0xF)
        for (int g = 0; g < Groups; ++g)
        {
            const Parts e = exact(z[g]);
            r[g] =
                LaneGuard ? Parts{select(inRange[g], r[g].re, e.re), select(inRange[g], r[g].im, e.im)} : e;
        }
    for (int g = 0; g < Groups; ++g)
        storeGroup(d + 8 * g, r[g]);
}

template <int Groups, bool LaneGuard>
inline void kernel(const VpComplexF32* src, VpComplexF32* dst, int32_t n)
{
    constexpr int32_t perStep = 4 * Groups;
    const float* s = reinterpret_cast<const float*>(src);
    float* d = reinterpret_cast<float*>(dst);
    int32_t i = 0;
    // One element first (exact) when that brings the destination to 16-byte alignment.
    if ((addressOf(d) & 15) == 8)
    {
        const Parts z{V4f::broadcast(loadAny(s)), V4f::broadcast(loadAny(s + 1))};
        const Parts r = exact(z);
        storeAny(d, lane0(r.re));
        storeAny(d + 1, lane0(r.im));
        i = 1;
    }
    for (; n - i >= perStep; i += perStep)
        step<Groups, LaneGuard>(s + 2 * i, d + 2 * i);
    if (i < n)
    {
        // The last elements as one partial step; its other lanes repeat them, so they can bring in no value
        // of their own.
        const int32_t left = n - i;
        alignas(16) float in[2 * perStep], out[2 * perStep];
        for (int32_t j = 0; j < perStep; ++j)
            std::memcpy(in + 2 * j, s + 2 * (i + j % left), 8);
        step<Groups, LaneGuard>(in, out);
        std::memcpy(d + 2 * i, out, 8 * static_cast<size_t>(left));
    }
}
} // namespace c32r
} // namespace
} // namespace vpk::VP_CLASS_NS

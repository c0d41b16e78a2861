// Principal square root of complex float64 elements (interleaved re, im), four elements per group. The
// components are halved first so that |z|^2 / 4 stays finite up to |z| of about 2.68e154; elements outside
// about 3e-154..2.68e154 (whose a^2 + b^2 underflows, or overflows with both parts finite) have their parts
// scaled by an even power of two s first and t scaled back, so every finite input gets its root. The
// quotient b / t takes the imaginary part scaled by sqrt(s) instead and needs no scaling back (scaled by s,
// a part far smaller than the other would underflow: (1e200, 1e-200) would lose its 5e-301), and is halved
// last (a denormal part would lose its last bit). The four quotients of a group share one division: 1/t_k
// comes from the reciprocal of the product of the four t. When that product is not a normal number with a
// normal reciprocal (a zero or NaN root in the group, or four large or four small roots) each quotient is
// divided on its own. The shared reciprocal ties the last bits of the four roots together.
#pragma once

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
namespace csqrt
{
inline V2d signBits()
{
    return V2d::splatBits(0x8000000000000000ull);
}
inline V2d magnitudeBits()
{
    return V2d::splatBits(0x7FFFFFFFFFFFFFFFull);
}

// Two elements from interleaved storage: their real parts in x, imaginary parts in y.
struct Pair
{
    V2d x, y;
};
inline Pair loadPair(const double* s)
{
    const V2d z0 = V2d::loadu(s), z1 = V2d::loadu(s + 2);
    return {interleaveLo(z0, z1), interleaveHi(z0, z1)};
}

// The halved parts a = x s / 2, b = y s / 2 of a pair, the factor back = 1 / sqrt(s) that scales t back, and
// yq = y sqrt(s), whose quotient by the scaled t, halved, is the root's other part: s = 2^600 where
// (x/2)^2 + (y/2)^2 underflows, s = 2^-512 where it overflows while both parts are finite, s = 1 otherwise
// (halving the quotient instead of the part then gives the same bits unless one of them is denormal). Only
// quiet compares: a NaN part raises no invalid-operation flag.
struct Halves
{
    V2d a, b, back, yq;
};
inline Halves scaledHalves(const Pair& p)
{
    const V2d half = V2d::broadcast(0.5), one = V2d::broadcast(1.0);
    const V2d infinity = V2d::splatBits(0x7FF0000000000000ull);
    const V2d a0 = p.x * half, b0 = p.y * half;
    const V2d sum = a0 * a0 + b0 * b0;
    const V2d small = cmpLt(select(cmpUnordered(sum, sum), one, sum), V2d::splatBits(0x0010000000000000ull));
    const V2d anyInfinite =
        bitOr(cmpEq(bitAnd(p.x, magnitudeBits()), infinity), cmpEq(bitAnd(p.y, magnitudeBits()), infinity));
    const V2d huge = bitAndNot(anyInfinite, cmpEq(sum, infinity));
    const V2d scale = select(small, V2d::splatBits(0x6570000000000000ull),
                             select(huge, V2d::splatBits(0x1FF0000000000000ull), one));
    const V2d back = select(small, V2d::splatBits(0x2D30000000000000ull),
                            select(huge, V2d::splatBits(0x4FF0000000000000ull), one));
    const V2d rootScale = select(small, V2d::splatBits(0x52B0000000000000ull),
                                 select(huge, V2d::splatBits(0x2FF0000000000000ull), one));
    return {(p.x * scale) * half, (p.y * scale) * half, back, p.y * rootScale};
}

// t = sqrt(sqrt(a^2 + b^2) + |a|) of the scaled halves (so t = sqrt((|z| + |x|) / 2) / back).
inline V2d rootT(const Halves& h)
{
    const V2d r = sqrt(h.a * h.a + h.b * h.b);
    return sqrt(r + bitAnd(h.a, magnitudeBits()));
}

// b / t lane by lane, with u = t where t is zero or NaN (no division there).
inline V2d quotientsAlone(V2d t, V2d b)
{
    const V2d zeroOrNan = bitOr(cmpEq(t, V2d::zero()), cmpUnordered(t, t));
    const V2d safe = select(zeroOrNan, V2d::broadcast(1.0), t);
    return select(zeroOrNan, t, b / safe);
}

// re = t, im = |u| when x is not negative; re = |u|, im = t when it is; then the sign bit of y goes into
// im. Classes 2-3 read "negative" from the sign bit (so -0 and a NaN with the sign bit count), the others
// from x < 0.
template <bool BySignBit = true> inline void storePair(double* d, const Pair& p, V2d t, V2d u)
{
    const V2d negX = BySignBit ? asDoubles(shiftRightArithmetic<31>(permute<1, 1, 3, 3>(asInts(p.x))))
                               : cmpLt(p.x, V2d::zero());
    const V2d absU = bitAnd(u, magnitudeBits());
    const V2d re = select(negX, absU, t);
    const V2d im = bitOr(select(negX, t, absU), bitAnd(p.y, signBits()));
    interleaveLo(re, im).storeu(d);
    interleaveHi(re, im).storeu(d + 2);
}

// Four elements, all loaded before any store (so in-place use gives the same results).
inline void group(const double* s, double* d)
{
    const Pair p01 = loadPair(s), p23 = loadPair(s + 4);
    const Halves h01 = scaledHalves(p01), h23 = scaledHalves(p23);
    const V2d t01 = rootT(h01), t23 = rootT(h23);
    // Both lanes of each product hold the same value: t0 t1 and t1 t0 round alike.
    const V2d prod01 = t01 * swapLanes(t01), prod23 = t23 * swapLanes(t23);
    const V2d all = prod01 * prod23;
    // The shared reciprocal only for a product in [2^-1020, 2^1020] (its reciprocal normal too); a NaN
    // product reads as 0 so that the range compares stay quiet.
    const V2d known = select(cmpUnordered(all, all), V2d::zero(), all);
    const V2d inRange = bitAnd(cmpLe(V2d::splatBits(0x0030000000000000ull), known),
                               cmpLe(known, V2d::splatBits(0x7FB0000000000000ull)));
    V2d u01, u23;
    if (moveMask(inRange) == 3)
    {
        const V2d rec = V2d::broadcast(1.0) / all;
        const V2d q01 = prod23 * rec, q23 = prod01 * rec;
        // 1/t0 = t1 q01, 1/t1 = t0 q01 (likewise for t2, t3).
        u01 = (swapLanes(t01) * q01) * h01.yq;
        u23 = (swapLanes(t23) * q23) * h23.yq;
    }
    else
    {
        u01 = quotientsAlone(t01, h01.yq);
        u23 = quotientsAlone(t23, h23.yq);
    }
    const V2d half = V2d::broadcast(0.5);
    storePair(d, p01, t01 * h01.back, u01 * half);
    storePair(d + 4, p23, t23 * h23.back, u23 * half);
}

// n complex elements; the last one to three are computed in a local group padded with (4, 3), a positive
// normal element that never sends the group to the lone quotients by itself.
inline void sqrtC64Kernel(const double* s, double* d, int32_t n)
{
    int32_t i = 0;
    for (; n - i >= 4; i += 4)
        group(s + 2 * i, d + 2 * i);
    const int32_t rest = n - i;
    if (rest > 0)
    {
        alignas(16) double buf[8];
        for (int k = rest; k < 4; ++k)
        {
            buf[2 * k] = 4.0;
            buf[2 * k + 1] = 3.0;
        }
        std::memcpy(buf, s + 2 * i, 16 * static_cast<size_t>(rest));
        group(buf, buf);
        std::memcpy(d + 2 * i, buf, 16 * static_cast<size_t>(rest));
    }
}
} // namespace csqrt
} // namespace
} // namespace vpk::VP_CLASS_NS

namespace vpk::VP_CLASS_NS
{
namespace
{
namespace csqrt
{
// Classes 0-1 and 4: exact roots, the two quotients of a pair from one division 1/(t0 t1), a zero t
// replaced by 1 as the divisor so that a zero input gives (0, 0); a lone last element divides on its own.
inline V2d zeroToOne(V2d t)
{
    return select(cmpEq(t, V2d::zero()), V2d::broadcast(1.0), t);
}

inline void pairShared(const double* s, double* d)
{
    const Pair p = loadPair(s);
    const Halves h = scaledHalves(p);
    const V2d t = rootT(h);
    const V2d div = zeroToOne(t);
    const V2d rec = V2d::broadcast(1.0) / (div * swapLanes(div));
    const V2d u = bitAnd(h.yq, magnitudeBits()) * (swapLanes(div) * rec);
    storePair<false>(d, p, t * h.back, u * V2d::broadcast(0.5));
}

inline void oneAlone(const double* s, double* d)
{
    alignas(16) double z[4];
    std::memcpy(z, s, 16);
    z[2] = z[0];
    z[3] = z[1];
    const Pair p = loadPair(z);
    const Halves h = scaledHalves(p);
    const V2d t = rootT(h);
    alignas(16) double out[4];
    storePair<false>(out, p, t * h.back,
                     (bitAnd(h.yq, magnitudeBits()) / zeroToOne(t)) * V2d::broadcast(0.5));
    std::memcpy(d, out, 16);
}

inline void sqrtC64PairKernel(const double* s, double* d, int32_t n)
{
    int32_t i = 0;
    for (; n - i >= 2; i += 2)
        pairShared(s + 2 * i, d + 2 * i);
    if (i < n)
        oneAlone(s + 2 * i, d + 2 * i);
}
} // namespace csqrt
} // namespace
} // namespace vpk::VP_CLASS_NS

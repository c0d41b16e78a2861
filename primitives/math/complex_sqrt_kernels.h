// Principal square root of complex float64 elements (interleaved re, im), four elements per group. The
// components are halved first so that |z|^2 / 4 stays finite up to |z| of about 2.68e154. The four
// quotients b / t of a group share one division: 1/t_k comes from the reciprocal of the product of the four
// t. When that product is not positive (a zero or NaN root in the group) each quotient is divided on its
// own. The shared reciprocal ties the last bits of the four roots together, and an overflowing product
// (reciprocal 0) gives zero quotients for the whole group.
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

// t = sqrt(sqrt(a^2 + b^2) + |a|) with a = x / 2, b = y / 2 (so t = sqrt((|z| + |x|) / 2)).
inline V2d rootT(const Pair& p, V2d& b)
{
    const V2d half = V2d::broadcast(0.5);
    const V2d a = p.x * half;
    b = p.y * half;
    const V2d r = sqrt(a * a + b * b);
    return sqrt(r + bitAnd(a, magnitudeBits()));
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
    V2d b01, b23;
    const V2d t01 = rootT(p01, b01), t23 = rootT(p23, b23);
    // Both lanes of each product hold the same value: t0 t1 and t1 t0 round alike.
    const V2d prod01 = t01 * swapLanes(t01), prod23 = t23 * swapLanes(t23);
    const V2d all = prod01 * prod23;
    V2d u01, u23;
    // A quiet compare: a NaN product raises no invalid-operation flag.
    if (_mm_ucomigt_sd(all.v, V2d::zero().v))
    {
        const V2d rec = V2d::broadcast(1.0) / all;
        const V2d q01 = prod23 * rec, q23 = prod01 * rec;
        // 1/t0 = t1 q01, 1/t1 = t0 q01 (likewise for t2, t3).
        u01 = (swapLanes(t01) * q01) * b01;
        u23 = (swapLanes(t23) * q23) * b23;
    }
    else
    {
        u01 = quotientsAlone(t01, b01);
        u23 = quotientsAlone(t23, b23);
    }
    storePair(d, p01, t01, u01);
    storePair(d + 4, p23, t23, u23);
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
    V2d b;
    const V2d t = rootT(p, b);
    const V2d div = zeroToOne(t);
    const V2d rec = V2d::broadcast(1.0) / (div * swapLanes(div));
    storePair<false>(d, p, t, bitAnd(b, magnitudeBits()) * (swapLanes(div) * rec));
}

inline void oneAlone(const double* s, double* d)
{
    alignas(16) double z[4];
    std::memcpy(z, s, 16);
    z[2] = z[0];
    z[3] = z[1];
    const Pair p = loadPair(z);
    V2d b;
    const V2d t = rootT(p, b);
    alignas(16) double out[4];
    storePair<false>(out, p, t, bitAnd(b, magnitudeBits()) / zeroToOne(t));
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

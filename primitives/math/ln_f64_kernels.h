// Natural logarithm on float64, two elements per step: x = m 2^k with m in [1, 2); the table entry j nearest
// the top mantissa bits gives r_j ~ 1/m and -ln r_j = hi_j + lo_j, so ln x = ln(1 + u) + k ln 2 - ln r_j with
// u = m r_j - 1 small. m is split so that m_hi r_j - 1 is exact; the series of ln(1 + u) - u is added to the
// small parts first and the large parts last. Elements with the sign bit set, a zero high word or an all-ones
// exponent are computed as 1.0 and replaced by their special value.
#pragma once

#include "core/class_name.h"
#include "simd/vec.h"
#include "math/ln_f64_table.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
namespace lnd
{
// Return codes, as for float32: the first element (in array order) in the zero class or with its sign bit
// set decides.
inline constexpr int64_t kZero = 2;
inline constexpr int64_t kNeg = 4;

// Both 32-bit halves of each float64 lane set to its high word.
inline V4i highWords(V2d x)
{
    return permute<1, 1, 3, 3>(asInts(x));
}

// Special classes of a pair (all-ones lanes): sign bit set, high word zero, +inf or positive NaN.
struct Classes
{
    V4i neg, zero, top;
};
inline Classes classify(V4i h)
{
    return {cmpLt(h, V4i::zero()), cmpEq(h, V4i::zero()), cmpGt(h, V4i::splatBits(0x7FEFFFFFu))};
}

inline V2d lnPair(V2d x)
{
    const V4i h = highWords(x);
    const Classes c = classify(h);
    const V4i special = bitOr(bitOr(c.neg, c.zero), c.top);
    const V2d one = V2d::splatBits(0x3FF0000000000000ull);
    const V2d xs = select(asDoubles(special), one, x);
    const V4i hs = highWords(xs);

    // Table index: the top 11 mantissa bits / 32, rounded half up (0 to 64).
    alignas(16) int32_t j[4];
    shiftRightLogical<5>(
        bitAnd(shiftRightLogical<9>(bitAnd(hs, V4i::splatBits(0x000FFE00u))) + V4i::broadcast(16),
               V4i::splatBits(0x0FE0u)))
        .store(j);
    const double* ta = vp_tab_math_ln_f64 + 4 * j[0];
    const double* tb = vp_tab_math_ln_f64 + 4 * j[2];
    const V2d r = interleaveLo(V2d::load(ta), V2d::load(tb));
    const V2d hiLoA = V2d::load(ta + 2), hiLoB = V2d::load(tb + 2);
    const V2d hi = interleaveLo(hiLoA, hiLoB), lo = interleaveHi(hiLoA, hiLoB);

    const V2d m = asDoubles(bitOr(bitAnd(asInts(xs), V4i::splatBits64(0x000FFFFFFFFFFFFFull)), asInts(one)));
    const V2d k = toDoubles(permute<0, 2, 0, 2>(shiftRightArithmetic<20>(hs) - V4i::broadcast(1023)));
    const V2d mHi = bitAnd(m, V2d::splatBits(0x7FFFFFFFFFE00000ull));
    const V2d mLo = m - mHi;
    const V2d uHi = mHi * r - one;
    const V2d uLo = mLo * r;
    const V2d u = uLo + uHi;
    const V2d a = hi + k * V2d::splatBits(0x3FE62E42FEFA37FDull);
    const V2d b = lo + k * V2d::splatBits(0x3D2EF35793C7672Eull);

    // Near one (A exactly zero) u_lo joins the leading sum before the small parts are added.
    const V2d nearOne = cmpEq(a, V2d::splatBits(0));
    const V2d h0 = a + uHi;
    const V2d hSum = select(nearOne, h0 + uLo, h0);
    const V2d t = bitAndNot(nearOne, uLo);

    const V2d s = u * u;
    const V2d p1 = (V2d::splatBits(0x3FC24998090DC54Aull) * s + V2d::splatBits(0x3FC9999998867A5Eull)) * s +
                   V2d::splatBits(0x3FD55555555555A9ull);
    const V2d p2 = (V2d::splatBits(0xBFC555C54DD57D7Cull) * s + V2d::splatBits(0xBFCFFFFFFF201E11ull)) * s +
                   V2d::splatBits(0xBFE000000000001Bull);
    const V2d q = p1 * u + p2;
    const V2d ln = ((s * q + b) + t) + hSum;

    const V2d nan = V2d::splatBits(0xFFF8000000000000ull);
    const V2d minusInf = V2d::splatBits(0xFFF0000000000000ull);
    const V2d plusInf = V2d::splatBits(0x7FF0000000000000ull);
    V2d out = select(asDoubles(c.top), plusInf, ln);
    out = select(asDoubles(c.zero), minusInf, out);
    return select(asDoubles(c.neg), nan, out);
}

// Records the code of the first element of the pair (in lane order, lanes below `lanes`) that is in the
// zero class or negative.
inline void noteCode(V2d x, int lanes, int64_t& code)
{
    if (code != 0)
        return;
    const Classes c = classify(highWords(x));
    const int neg = moveMask(asDoubles(c.neg)), zero = moveMask(asDoubles(c.zero));
    for (int l = 0; l < lanes; ++l)
    {
        if ((neg >> l) & 1)
        {
            code = kNeg;
            return;
        }
        if ((zero >> l) & 1)
        {
            code = kZero;
            return;
        }
    }
}

// D is double (float64 results) or float (results rounded to float32).
template <typename D> inline int64_t lnKernel(const double* src, D* dst, int64_t n)
{
    int64_t code = 0;
    int64_t i = 0;
    for (; n - i >= 2; i += 2)
    {
        const V2d x = V2d::loadu(src + i);
        noteCode(x, 2, code);
        const V2d r = lnPair(x);
        if constexpr (sizeof(D) == 8)
            r.storeu(dst + i);
        else
            toFloats(r).storeLow64(dst + i);
    }
    if (i < n)
    {
        // The partner lane holds 1.0; only the element itself is stored.
        const V2d x = interleaveLo(V2d::loadLane0(src + i), V2d::splatBits(0x3FF0000000000000ull));
        noteCode(x, 1, code);
        const V2d r = lnPair(x);
        if constexpr (sizeof(D) == 8)
            r.storeLane0(dst + i);
        else
            toFloats(r).storeLane0(dst + i);
    }
    return code;
}
} // namespace lnd
} // namespace
} // namespace vpk::VP_CLASS_NS

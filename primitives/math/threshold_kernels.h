// The threshold family beyond the float32 clamps: clamps, replacement values, absolute-value and complex
// magnitude thresholds for further element types. Every element-wise member is one lane operation on a
// 16-byte vector of raw bits, run by one loop (mapElements) that every element type shares; the complex
// magnitude clamps, whose corrections need more than a lane selection, have their own loops.
#pragma once

#include <algorithm>
#include <cmath>

#include "core/class_name.h"
#include "math/scaled_f64.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
namespace thr
{
// Signed 32-bit minimum and maximum by masks (the instructions need SSE4.1; the class copies are identical).
inline V4i min32(V4i a, V4i b)
{
    return select(cmpGt(a, b), b, a);
}
inline V4i max32(V4i a, V4i b)
{
    return select(cmpGt(b, a), b, a);
}

// Runs op over count elements of T: single elements until the destination is 16-byte aligned (none when its
// address is not a multiple of the element size), blocks of BlockVectors vectors, then tails of halving
// size down to one element. Pieces shorter than a vector go through a local vector, so no byte outside the
// arrays is read or written. Every element's result depends on that element alone, so the blocking never
// changes a result. StoreChanged: a piece whose elements all keep their values is not written (in-place
// forms), single head and tail elements included.
template <typename T, int BlockVectors, bool StoreChanged = false, class Op>
inline void mapElements(const T* src, T* dst, int32_t n, const Op& op)
{
    constexpr int32_t kLanes = 16 / static_cast<int32_t>(sizeof(T));
    const auto piece = [&](int32_t at, int32_t k)
    {
        const size_t bytes = static_cast<size_t>(k) * sizeof(T);
        alignas(16) unsigned char in[16] = {}, out[16];
        std::memcpy(in, src + at, bytes);
        op(V4i::load(in)).store(out);
        // Only the piece's own elements decide: the zero lanes that pad it may change without a store.
        if (StoreChanged && std::memcmp(in, out, bytes) == 0)
            return;
        std::memcpy(dst + at, out, bytes);
    };
    const auto vector = [&](int32_t at, bool alignedStore)
    {
        const V4i x = V4i::loadu(src + at);
        const V4i y = op(x);
        if (StoreChanged && sameBits(x, y))
            return;
        if (alignedStore)
            y.store(dst + at);
        else
            y.storeu(dst + at);
    };
    int32_t i = 0;
    if (addressOf(dst) % sizeof(T) == 0)
        while (i < n && !isAligned(dst + i, 16))
            piece(i++, 1);
    const bool aligned = isAligned(dst + i, 16);
    for (; n - i >= BlockVectors * kLanes; i += BlockVectors * kLanes)
        for (int32_t v = 0; v < BlockVectors; ++v)
            vector(i + v * kLanes, aligned);
    for (int32_t k = BlockVectors * kLanes / 2; k >= 1; k /= 2)
        if (n - i >= k)
        {
            if (k >= kLanes)
                for (int32_t v = 0; v < k / kLanes; ++v)
                    vector(i + v * kLanes, aligned);
            else
                piece(i, k);
            i += k;
        }
}

// ---- Clamps: the element is the first operand of the float minimum or maximum, so a NaN element and an
// element equal to the level come out as the level's bits. ------------------------------------------
template <bool Above> struct ClampF64
{
    V2d l;
    V4i operator()(V4i x) const { return asInts(Above ? min(asDoubles(x), l) : max(asDoubles(x), l)); }
};
template <bool Above> struct ClampS16
{
    V4i l;
    V4i operator()(V4i x) const { return Above ? min16(x, l) : max16(x, l); }
};
template <bool Above> struct ClampS32
{
    V4i l;
    V4i operator()(V4i x) const { return Above ? min32(x, l) : max32(x, l); }
};

// ---- Replacement by a value on one side: below replaces unless level <= x (so NaN is replaced), above
// replaces when level < x (NaN passes). Bits are only selected, never computed. -----------------------
template <bool Above> struct ReplaceF32
{
    V4f l;
    V4i v;
    V4i operator()(V4i x) const
    {
        return Above ? select(asInts(cmpLt(l, asFloats(x))), v, x)
                     : select(asInts(cmpLe(l, asFloats(x))), x, v);
    }
};
template <bool Above> struct ReplaceF64
{
    V2d l;
    V4i v;
    V4i operator()(V4i x) const
    {
        return Above ? select(asInts(cmpLt(l, asDoubles(x))), v, x)
                     : select(asInts(cmpLe(l, asDoubles(x))), x, v);
    }
};
template <bool Above> struct ReplaceS16
{
    V4i l, v;
    V4i operator()(V4i x) const { return select(Above ? cmpGt16(x, l) : cmpLt16(x, l), v, x); }
};

// ---- Two-sided replacement: below = not (lower <= x), above = upper < x. ---------------------------------
inline V4i replaceOutside(V4i below, V4i above, V4i x, V4i lowValue, V4i highValue)
{
    return bitOr(bitOr(bitAnd(below, lowValue), bitAnd(above, highValue)), bitAndNot(bitOr(below, above), x));
}
struct OutsideF32
{
    V4f lo, hi;
    V4i lv, hv;
    V4i operator()(V4i x) const
    {
        return replaceOutside(asInts(cmpNotLe(lo, asFloats(x))), asInts(cmpLt(hi, asFloats(x))), x, lv, hv);
    }
};
struct OutsideF64
{
    V2d lo, hi;
    V4i lv, hv;
    V4i operator()(V4i x) const
    {
        return replaceOutside(asInts(cmpNotLe(lo, asDoubles(x))), asInts(cmpLt(hi, asDoubles(x))), x, lv, hv);
    }
};
struct OutsideS16
{
    V4i lo, hi, lv, hv;
    V4i operator()(V4i x) const { return replaceOutside(cmpLt16(x, lo), cmpGt16(x, hi), x, lv, hv); }
};
struct OutsideS32
{
    V4i lo, hi, lv, hv;
    V4i operator()(V4i x) const { return replaceOutside(cmpLt(x, lo), cmpGt(x, hi), x, lv, hv); }
};

// ---- Absolute-value thresholds. Above: max(min(x, L), -L), element first. Below: the magnitude raised to
// L, the element's sign bit kept (floats); the integer forms push 0 and positives up to L and negatives
// down to -L. ---------------------------------------------------------------------------------------
struct AbsAboveF32
{
    V4f l, negL;
    V4i operator()(V4i x) const { return asInts(max(min(asFloats(x), l), negL)); }
};
struct AbsAboveF64
{
    V2d l, negL;
    V4i operator()(V4i x) const { return asInts(max(min(asDoubles(x), l), negL)); }
};
struct AbsAboveS16
{
    V4i l, negL;
    V4i operator()(V4i x) const { return max16(min16(x, l), negL); }
};
struct AbsAboveS32
{
    V4i l, negL;
    V4i operator()(V4i x) const { return max32(min32(x, l), negL); }
};
struct AbsBelowF32
{
    V4f l, sign;
    V4i operator()(V4i x) const
    {
        const V4f m = max(bitAndNot(sign, asFloats(x)), l);
        return asInts(bitOr(m, bitAnd(asFloats(x), sign)));
    }
};
struct AbsBelowF64
{
    V2d l, sign;
    V4i operator()(V4i x) const
    {
        const V2d m = max(bitAndNot(sign, asDoubles(x)), l);
        return asInts(bitOr(m, bitAnd(asDoubles(x), sign)));
    }
};
struct AbsBelowS16
{
    V4i l, negL;
    V4i operator()(V4i x) const
    {
        const V4i negative = cmpLt16(x, V4i::zero());
        return select(negative, min16(x, negL), max16(x, l));
    }
};
struct AbsBelowS32
{
    V4i l, negL;
    V4i operator()(V4i x) const
    {
        const V4i negative = cmpLt(x, V4i::zero());
        return select(negative, min32(x, negL), max32(x, l));
    }
};

// ---- Complex magnitude replacement: s = re*re + im*im against the squared level; s = t passes. --------
// Complex int16: s is exact and reaches 2^31 for (-32768, -32768) (the pair product sum gives 0x80000000),
// so both sides are compared as unsigned 32-bit values by flipping their top bits.
template <bool Above> struct ReplaceMagnitudeCs16
{
    V4i t, v;
    V4i operator()(V4i x) const
    {
        const V4i s = bitXor(multiplyAddPairs16(x, x), V4i::splatBits(0x80000000u));
        return select(Above ? cmpGt(s, t) : cmpLt(s, t), v, x);
    }
};
// Complex float32: below replaces when s < t (NaN passes), above unless s <= t (NaN is replaced).
template <bool Above> struct ReplaceMagnitudeC32
{
    V4f t;
    V4i v;
    V4i operator()(V4i x) const
    {
        const V4f sq = asFloats(x) * asFloats(x);
        const V4f s = sq + shuffle<1, 0, 3, 2>(sq, sq);
        return select(asInts(Above ? cmpNotLe(s, t) : cmpLt(s, t)), v, x);
    }
};
template <bool Above> struct ReplaceMagnitudeC64
{
    V2d t;
    V4i v;
    V4i operator()(V4i x) const
    {
        const V2d sq = asDoubles(x) * asDoubles(x);
        const V2d s = sq + swapLanes(sq);
        return select(asInts(Above ? cmpNotLe(s, t) : cmpLt(s, t)), v, x);
    }
};

// ---- Complex magnitude clamps. ---------------------------------------------------------------------------
// Complex int16: a selected element is scaled by f = sqrt(L2 / s) in float64; each magnitude |c|·f plus a
// bias is truncated and saturated, and the sign of the part put back. The bias makes scaling down land on
// an integer that a rounding error left a hair below, and scaling up round every real fraction up.
inline int16_t scaleCs16Part(int16_t c, double f, double bias)
{
    const double a = c < 0 ? -static_cast<double>(c) : static_cast<double>(c);
    const double r = a * f + bias;
    int64_t q = static_cast<int64_t>(r);
    if (q > 32767)
        q = 32767;
    const int16_t m = static_cast<int16_t>(q);
    return c >= 0 ? m : static_cast<int16_t>(-m);
}
struct ClampMagnitudeCs16
{
    int16_t level;
    uint32_t l2;
    bool above;
    V4i operator()(V4i x) const
    {
        const V4i top = V4i::splatBits(0x80000000u);
        const V4i s = bitXor(multiplyAddPairs16(x, x), top);
        const V4i t = bitXor(V4i::splatBits(l2), top);
        const int selected = moveMask(asFloats(above ? cmpGt(s, t) : cmpLt(s, t)));
        if (selected == 0)
            return x;
        alignas(16) int16_t e[8];
        x.store(e);
        const double bias = above ? 1.25e-11 : 0.9999999999582077;
        for (int lane = 0; lane < 4; ++lane)
        {
            if ((selected & (1 << lane)) == 0)
                continue;
            int16_t& re = e[2 * lane];
            int16_t& im = e[2 * lane + 1];
            const uint32_t sq = static_cast<uint32_t>(re * re) + static_cast<uint32_t>(im * im);
            if (sq == 0)
            {
                re = level;
                continue;
            }
            const double f =
                lane0(sqrtLane0(V2d::lane0Only(static_cast<double>(l2) / static_cast<double>(sq))));
            re = scaleCs16Part(re, f, bias);
            im = scaleCs16Part(im, f, bias);
        }
        return V4i::load(e);
    }
};
// Complex float64: f = sqrt(L2 / s) multiplies both parts; a zero element raised by the relation below
// takes the level as its real part. Where s, L2 or L2 / s leaves the normal range (a square or a ratio that
// overflows or underflows, of the element or of a non-zero level) while the parts are finite and not both
// zero, the element is compared and scaled with each part and the level held as a fraction and a power of
// two: the
// result is z |L| / |z|, a part far smaller than the other included. Elements that need no change keep
// their bits; an infinite or NaN level keeps the plain results (z times an infinite level, or z).
struct ClampMagnitudeC64
{
    double t, level;
    bool above;
    V4i operator()(V4i x) const
    {
        const V2d sq = asDoubles(x) * asDoubles(x);
        const double s = lane0(addLane0(sq, interleaveHi(sq, sq)));
        if (needsScaling(x, s))
            return wide(x);
        if (!(above ? t < s : s < t))
            return x;
        if (!above && s == 0.0)
            return asInts(replaceLane0(asDoubles(x), V2d::lane0Only(level)));
        const double q = t / s;
        if (!normal(q) && level != 0.0 && finiteNotZero(x))
            return wide(x); // L2 / s overflows or underflows
        const V2d f = sqrtLane0(V2d::lane0Only(q));
        return asInts(asDoubles(x) * interleaveLo(f, f));
    }
    static bool normal(double v) { return v >= 0x1p-1022 && v <= 0x1.fffffffffffffp1023; }
    // s or L2 outside the normal range while the parts are finite and not both zero (never for a NaN s).
    bool needsScaling(V4i x, double s) const
    {
        return s == s && !(normal(s) && (normal(t) || level == 0.0)) && finiteNotZero(x);
    }
    static bool finiteNotZero(V4i x)
    {
        alignas(16) double z[2];
        asDoubles(x).store(z);
        const double m = std::max(std::fabs(z[0]), std::fabs(z[1]));
        return m > 0.0 && m <= 0x1.fffffffffffffp1023;
    }
    V4i wide(V4i x) const
    {
        using namespace scaled;
        const uint64_t levelBits = bitsOfD(level) & 0x7FFFFFFFFFFFFFFFull;
        if (levelBits >= 0x7FF0000000000000ull)
        {
            // |L| / |z| is infinite or NaN whatever the scaling.
            if (above || levelBits > 0x7FF0000000000000ull)
                return x;
            return asInts(asDoubles(x) * V2d::splatBits(levelBits));
        }
        alignas(16) double z[2];
        asDoubles(x).store(z);
        const Wide re = wideOf(z[0]), im = wideOf(z[1]), l = wideOf(doubleOf(levelBits));
        const Wide r = rootOf(plus(times(re, re), times(im, im)));
        // |L| / 2^r.e against r.m (in [1, 4)): a level far from |z| may round to 0 or an infinity.
        const double lr = timesPowerOfTwo(l.m, l.e - r.e);
        if (!(above ? lr < r.m : r.m < lr))
            return x;
        const double out[2] = {quotient(times(re, l), r), quotient(times(im, l), r)};
        return asInts(V2d::loadu(out));
    }
};

// Complex float32 magnitude clamp. Groups: the first element alone when the address that sets the grouping
// is 8 modulo 16, then groups of four, then a pair and a single element. A group without a marked element is
// left alone (in place) or copied; in a group with one, the marked lanes are corrected and the others keep
// their bits. f = (y·L/2)·(3 − (s·y)·y) is one Newton step of the reciprocal square root estimate y with the
// level folded in. That serves while s and L2 are normal numbers and so is y·L/2. Elsewhere an element with
// finite parts, not both zero, is decided by |z| against |L| and takes f = L / |z| in float64, where no
// square or ratio of float32 values can overflow or underflow: an element whose square leaves the range, a
// level whose square does (a zero element below such a level still takes (L, im)), or a factor beyond it.
struct MagnitudeClampC32
{
    V4f l2, half, three, full;
    V4f levelOut;  // all lanes set when L is finite and not zero but L2 is not a normal number
    V4f raiseZero; // below: all lanes set when a zero element is raised although L2 underflowed
    double level;
    bool above;
};
// The lanes of wide decided in float64, the changed ones replaced by (re, im) f with f = L / |z|.
inline void clampWideLanesC32(V4f wide, V4f re, V4f im, V4f& reOut, V4f& imOut, const MagnitudeClampC32& c)
{
    alignas(16) float r[4], i[4], ro[4], io[4];
    re.store(r);
    im.store(i);
    reOut.store(ro);
    imOut.store(io);
    const int lanes = moveMask(wide);
    for (int j = 0; j < 4; ++j)
        if ((lanes >> j) & 1)
        {
            const double x = r[j], y = i[j];
            const double s = x * x + y * y, l2 = c.level * c.level;
            if (c.above ? l2 < s : s < l2)
            {
                const double f = c.level / std::sqrt(s);
                ro[j] = static_cast<float>(x * f);
                io[j] = static_cast<float>(y * f);
            }
            else
                ro[j] = r[j], io[j] = i[j];
        }
    reOut = V4f::load(ro);
    imOut = V4f::load(io);
}
template <bool InPlace>
inline void clampMagnitudeGroupC32(const float* s, float* d, int32_t k, const MagnitudeClampC32& c)
{
    V4f a, b;
    if (k == 4)
    {
        a = V4f::loadu(s);
        b = V4f::loadu(s + 4);
    }
    else if (k == 2)
        a = b = V4f::loadu(s);
    else
        a = b = lowHalves(V4f::loadLow64(s), V4f::loadLow64(s));
    const V4f re = evenLanes(a, b);
    const V4f im = oddLanes(a, b);
    const V4f sq = re * re + im * im;
    V4f mark = c.above ? cmpLt(c.l2, sq) : cmpNotLe(c.l2, sq);
    const V4f infinity = V4f::splatBits(0x7F800000u), smallest = V4f::splatBits(0x00800000u);
    const V4f zeroElement = bitAnd(cmpEq(re, V4f::zero()), cmpEq(im, V4f::zero()));
    const V4f finite = bitAnd(cmpLt(bitAnd(re, V4f::splatBits(0x7FFFFFFFu)), infinity),
                              cmpLt(bitAnd(im, V4f::splatBits(0x7FFFFFFFu)), infinity));
    const V4f outOfRange = bitOr(bitOr(cmpEq(sq, infinity), cmpLt(sq, smallest)), c.levelOut);
    V4f wide = bitAndNot(zeroElement, bitAnd(finite, outOfRange));
    if (moveMask(bitOr(mark, bitOr(wide, bitAnd(zeroElement, c.raiseZero)))) == 0)
    {
        if (!InPlace)
        {
            if (k == 4)
            {
                a.storeu(d);
                b.storeu(d + 4);
            }
            else if (k == 2)
                a.storeu(d);
            else
                a.storeLow64(d);
        }
        return;
    }
    // Below: a zero element (both parts zero) becomes (L, its imaginary part).
    V4f raised = V4f::zero();
    if (!c.above)
    {
        raised = bitAnd(zeroElement, bitOr(mark, c.raiseZero));
        mark = bitAndNot(raised, mark);
    }
    const V4f sv = select(mark, sq, c.l2);
    const V4f y = rsqrt(sv);
    const V4f yh = y * c.half;
    const V4f f = yh * (c.three - (sv * y) * y);
    V4f reOut = select(mark, re * f, select(raised, c.full, re));
    V4f imOut = select(mark, im * f, im);
    // A marked element whose factor's first product is not a normal number (a level far from |z|).
    const V4f absYh = bitAnd(yh, V4f::splatBits(0x7FFFFFFFu));
    wide = bitOr(wide, bitAnd(bitAnd(mark, finite), bitOr(cmpEq(absYh, infinity), cmpLt(absYh, smallest))));
    if (moveMask(wide) != 0)
        clampWideLanesC32(wide, re, im, reOut, imOut, c);
    const V4f lo = interleaveLo(reOut, imOut);
    if (k == 4)
    {
        lo.storeu(d);
        interleaveHi(reOut, imOut).storeu(d + 4);
    }
    else if (k == 2)
        lo.storeu(d);
    else
        lo.storeLow64(d);
}
template <bool InPlace>
inline void clampMagnitudeC32(float level, const float* src, float* dst, int32_t n, bool above)
{
    MagnitudeClampC32 c;
    const float l2 = level * level;
    c.l2 = V4f::broadcast(l2);
    const float half = level * 0.5f;
    c.half = V4f::broadcast(half);
    c.three = V4f::broadcast(3.0f);
    c.full = V4f::broadcast(half + half);
    // Quiet tests of the level's bits (a NaN level raises no flag and keeps the plain path).
    const uint32_t levelBits = bitsOf(level) & 0x7FFFFFFFu, l2Bits = bitsOf(l2);
    const bool levelOut =
        levelBits != 0 && levelBits < 0x7F800000u && (l2Bits < 0x00800000u || l2Bits >= 0x7F800000u);
    c.levelOut = levelOut ? V4f::splatBits(0xFFFFFFFFu) : V4f::zero();
    c.raiseZero = levelOut && l2Bits < 0x00800000u ? V4f::splatBits(0xFFFFFFFFu) : V4f::zero();
    c.level = level;
    c.above = above;
    int32_t i = 0;
    if (addressOf(src) % 16 == 8)
    {
        clampMagnitudeGroupC32<InPlace>(src, dst, 1, c);
        i = 1;
    }
    for (; n - i >= 4; i += 4)
        clampMagnitudeGroupC32<InPlace>(src + 2 * i, dst + 2 * i, 4, c);
    if (n - i >= 2)
    {
        clampMagnitudeGroupC32<InPlace>(src + 2 * i, dst + 2 * i, 2, c);
        i += 2;
    }
    if (i < n)
        clampMagnitudeGroupC32<InPlace>(src + 2 * i, dst + 2 * i, 1, c);
}

// Complex elements as raw storage for mapElements.
struct Cs16
{
    int16_t re, im;
};
struct C32
{
    float re, im;
};
struct C64
{
    double re, im;
};
} // namespace thr
} // namespace
} // namespace vpk::VP_CLASS_NS

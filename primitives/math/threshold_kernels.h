// The threshold family beyond the float32 clamps: clamps, replacement values, absolute-value and complex
// magnitude thresholds for further element types. Every element-wise member is one lane operation on a
// 16-byte vector of raw bits, run by one loop (mapElements) that every element type shares; the complex
// magnitude clamps, whose corrections need more than a lane selection, have their own loops.
#pragma once

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
namespace thr
{
// mask ? a : b, bit by bit.
inline __m128i select(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
inline __m128 asF(__m128i v)
{
    return _mm_castsi128_ps(v);
}
inline __m128d asD(__m128i v)
{
    return _mm_castsi128_pd(v);
}
inline __m128i asI(__m128 v)
{
    return _mm_castps_si128(v);
}
inline __m128i asI(__m128d v)
{
    return _mm_castpd_si128(v);
}
inline __m128i splat16(int32_t v)
{
    return _mm_set1_epi16(static_cast<int16_t>(v));
}
// Signed 32-bit minimum and maximum by masks (the instructions need SSE4.1; the class copies are identical).
inline __m128i min32(__m128i a, __m128i b)
{
    return select(_mm_cmpgt_epi32(a, b), b, a);
}
inline __m128i max32(__m128i a, __m128i b)
{
    return select(_mm_cmpgt_epi32(b, a), b, a);
}
inline bool sameBits(__m128i a, __m128i b)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) == 0xFFFF;
}

// Runs op over count elements of T: single elements until the destination is 16-byte aligned (none when its
// address is not a multiple of the element size), blocks of BlockVectors vectors, then tails of halving
// size down to one element. Pieces shorter than a vector go through a local vector, so no byte outside the
// arrays is read or written. Every element's result depends on that element alone, so the blocking never
// changes a result. StoreChanged: a piece whose result equals its input is not written (in-place forms).
template <typename T, int BlockVectors, bool StoreChanged = false, class Op>
inline void mapElements(const T* src, T* dst, int32_t n, const Op& op)
{
    constexpr int32_t kLanes = 16 / static_cast<int32_t>(sizeof(T));
    const auto piece = [&](int32_t at, int32_t k)
    {
        alignas(16) unsigned char buf[16] = {};
        std::memcpy(buf, src + at, static_cast<size_t>(k) * sizeof(T));
        const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(buf));
        const __m128i y = op(x);
        if (StoreChanged && sameBits(x, y))
            return;
        _mm_store_si128(reinterpret_cast<__m128i*>(buf), y);
        std::memcpy(dst + at, buf, static_cast<size_t>(k) * sizeof(T));
    };
    const auto vector = [&](int32_t at, bool alignedStore)
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at));
        const __m128i y = op(x);
        if (StoreChanged && sameBits(x, y))
            return;
        if (alignedStore)
            _mm_store_si128(reinterpret_cast<__m128i*>(dst + at), y);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at), y);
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
    __m128d l;
    __m128i operator()(__m128i x) const { return asI(Above ? _mm_min_pd(asD(x), l) : _mm_max_pd(asD(x), l)); }
};
template <bool Above> struct ClampI16
{
    __m128i l;
    __m128i operator()(__m128i x) const { return Above ? _mm_min_epi16(x, l) : _mm_max_epi16(x, l); }
};
template <bool Above> struct ClampI32
{
    __m128i l;
    __m128i operator()(__m128i x) const { return Above ? min32(x, l) : max32(x, l); }
};

// ---- Replacement by a value on one side: below replaces unless level <= x (so NaN is replaced), above
// replaces when level < x (NaN passes). Bits are only selected, never computed. -----------------------
template <bool Above> struct ReplaceF32
{
    __m128 l;
    __m128i v;
    __m128i operator()(__m128i x) const
    {
        return Above ? select(asI(_mm_cmplt_ps(l, asF(x))), v, x)
                     : select(asI(_mm_cmple_ps(l, asF(x))), x, v);
    }
};
template <bool Above> struct ReplaceF64
{
    __m128d l;
    __m128i v;
    __m128i operator()(__m128i x) const
    {
        return Above ? select(asI(_mm_cmplt_pd(l, asD(x))), v, x)
                     : select(asI(_mm_cmple_pd(l, asD(x))), x, v);
    }
};
template <bool Above> struct ReplaceI16
{
    __m128i l, v;
    __m128i operator()(__m128i x) const
    {
        return select(Above ? _mm_cmpgt_epi16(x, l) : _mm_cmplt_epi16(x, l), v, x);
    }
};

// ---- Two-sided replacement: below = not (lower <= x), above = upper < x. ---------------------------------
inline __m128i replaceOutside(__m128i below, __m128i above, __m128i x, __m128i lowValue, __m128i highValue)
{
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(below, lowValue), _mm_and_si128(above, highValue)),
                        _mm_andnot_si128(_mm_or_si128(below, above), x));
}
struct OutsideF32
{
    __m128 lo, hi;
    __m128i lv, hv;
    __m128i operator()(__m128i x) const
    {
        return replaceOutside(asI(_mm_cmpnle_ps(lo, asF(x))), asI(_mm_cmplt_ps(hi, asF(x))), x, lv, hv);
    }
};
struct OutsideF64
{
    __m128d lo, hi;
    __m128i lv, hv;
    __m128i operator()(__m128i x) const
    {
        return replaceOutside(asI(_mm_cmpnle_pd(lo, asD(x))), asI(_mm_cmplt_pd(hi, asD(x))), x, lv, hv);
    }
};
struct OutsideI16
{
    __m128i lo, hi, lv, hv;
    __m128i operator()(__m128i x) const
    {
        return replaceOutside(_mm_cmplt_epi16(x, lo), _mm_cmpgt_epi16(x, hi), x, lv, hv);
    }
};
struct OutsideI32
{
    __m128i lo, hi, lv, hv;
    __m128i operator()(__m128i x) const
    {
        return replaceOutside(_mm_cmplt_epi32(x, lo), _mm_cmpgt_epi32(x, hi), x, lv, hv);
    }
};

// ---- Absolute-value thresholds. Above: max(min(x, L), -L), element first. Below: the magnitude raised to
// L, the element's sign bit kept (floats); the integer forms push 0 and positives up to L and negatives
// down to -L. ---------------------------------------------------------------------------------------
struct AbsAboveF32
{
    __m128 l, negL;
    __m128i operator()(__m128i x) const { return asI(_mm_max_ps(_mm_min_ps(asF(x), l), negL)); }
};
struct AbsAboveF64
{
    __m128d l, negL;
    __m128i operator()(__m128i x) const { return asI(_mm_max_pd(_mm_min_pd(asD(x), l), negL)); }
};
struct AbsAboveI16
{
    __m128i l, negL;
    __m128i operator()(__m128i x) const { return _mm_max_epi16(_mm_min_epi16(x, l), negL); }
};
struct AbsAboveI32
{
    __m128i l, negL;
    __m128i operator()(__m128i x) const { return max32(min32(x, l), negL); }
};
struct AbsBelowF32
{
    __m128 l, sign;
    __m128i operator()(__m128i x) const
    {
        const __m128 m = _mm_max_ps(_mm_andnot_ps(sign, asF(x)), l);
        return asI(_mm_or_ps(m, _mm_and_ps(asF(x), sign)));
    }
};
struct AbsBelowF64
{
    __m128d l, sign;
    __m128i operator()(__m128i x) const
    {
        const __m128d m = _mm_max_pd(_mm_andnot_pd(sign, asD(x)), l);
        return asI(_mm_or_pd(m, _mm_and_pd(asD(x), sign)));
    }
};
struct AbsBelowI16
{
    __m128i l, negL;
    __m128i operator()(__m128i x) const
    {
        const __m128i negative = _mm_cmplt_epi16(x, _mm_setzero_si128());
        return select(negative, _mm_min_epi16(x, negL), _mm_max_epi16(x, l));
    }
};
struct AbsBelowI32
{
    __m128i l, negL;
    __m128i operator()(__m128i x) const
    {
        const __m128i negative = _mm_cmplt_epi32(x, _mm_setzero_si128());
        return select(negative, min32(x, negL), max32(x, l));
    }
};

// ---- Complex magnitude replacement: s = re*re + im*im against the squared level; s = t passes. --------
// Complex int16: s is exact and reaches 2^31 for (-32768, -32768) (pmaddwd gives 0x80000000), so both sides
// are compared as unsigned 32-bit values by flipping their top bits.
template <bool Above> struct ReplaceMagnitudeCi16
{
    __m128i t, v;
    __m128i operator()(__m128i x) const
    {
        const __m128i top = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
        const __m128i s = _mm_xor_si128(_mm_madd_epi16(x, x), top);
        return select(Above ? _mm_cmpgt_epi32(s, t) : _mm_cmplt_epi32(s, t), v, x);
    }
};
// Complex float32: below replaces when s < t (NaN passes), above unless s <= t (NaN is replaced).
template <bool Above> struct ReplaceMagnitudeC32
{
    __m128 t;
    __m128i v;
    __m128i operator()(__m128i x) const
    {
        const __m128 sq = _mm_mul_ps(asF(x), asF(x));
        const __m128 s = _mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1)));
        return select(asI(Above ? _mm_cmpnle_ps(s, t) : _mm_cmplt_ps(s, t)), v, x);
    }
};
template <bool Above> struct ReplaceMagnitudeC64
{
    __m128d t;
    __m128i v;
    __m128i operator()(__m128i x) const
    {
        const __m128d sq = _mm_mul_pd(asD(x), asD(x));
        const __m128d s = _mm_add_pd(sq, _mm_shuffle_pd(sq, sq, 1));
        return select(asI(Above ? _mm_cmpnle_pd(s, t) : _mm_cmplt_pd(s, t)), v, x);
    }
};

// ---- Complex magnitude clamps. ---------------------------------------------------------------------------
// Complex int16: a selected element is scaled by f = sqrt(L2 / s) in float64; each magnitude |c|·f plus a
// bias is truncated and saturated, and the sign of the part put back. The bias makes scaling down land on
// an integer that a rounding error left a hair below, and scaling up round every real fraction up.
inline int16_t scaleCi16Part(int16_t c, double f, double bias)
{
    const double a = c < 0 ? -static_cast<double>(c) : static_cast<double>(c);
    const double r = a * f + bias;
    int64_t q = static_cast<int64_t>(r);
    if (q > 32767)
        q = 32767;
    const int16_t m = static_cast<int16_t>(q);
    return c >= 0 ? m : static_cast<int16_t>(-m);
}
struct ClampMagnitudeCi16
{
    int16_t level;
    uint32_t l2;
    bool above;
    __m128i operator()(__m128i x) const
    {
        const __m128i top = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
        const __m128i s = _mm_xor_si128(_mm_madd_epi16(x, x), top);
        const __m128i t = _mm_xor_si128(_mm_set1_epi32(static_cast<int32_t>(l2)), top);
        const int selected = _mm_movemask_ps(asF(above ? _mm_cmpgt_epi32(s, t) : _mm_cmplt_epi32(s, t)));
        if (selected == 0)
            return x;
        alignas(16) int16_t e[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(e), x);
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
            const double f = _mm_cvtsd_f64(
                _mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(static_cast<double>(l2) / static_cast<double>(sq))));
            re = scaleCi16Part(re, f, bias);
            im = scaleCi16Part(im, f, bias);
        }
        return _mm_load_si128(reinterpret_cast<const __m128i*>(e));
    }
};
// Complex float64: f = sqrt(L2 / s) multiplies both parts; a zero element raised by the relation below
// takes the level as its real part.
struct ClampMagnitudeC64
{
    double t, level;
    bool above;
    __m128i operator()(__m128i x) const
    {
        const __m128d sq = _mm_mul_pd(asD(x), asD(x));
        const double s = _mm_cvtsd_f64(_mm_add_sd(sq, _mm_unpackhi_pd(sq, sq)));
        if (!(above ? t < s : s < t))
            return x;
        if (!above && s == 0.0)
            return asI(_mm_move_sd(asD(x), _mm_set_sd(level)));
        const __m128d q = _mm_set_sd(t / s);
        const __m128d f = _mm_sqrt_sd(q, q);
        return asI(_mm_mul_pd(asD(x), _mm_unpacklo_pd(f, f)));
    }
};

// Complex float32 magnitude clamp. Groups: the first element alone when the address that sets the grouping
// is 8 modulo 16, then groups of four, then a pair and a single element. A group without a marked element is
// left alone (in place) or copied; a group with one is corrected as a whole: unmarked lanes take L2 as their
// s, so their factor lies within a few units of 1. f = (y·L/2)·(3 − (s·y)·y) is one Newton step of the
// reciprocal square root estimate y with the level folded in.
struct MagnitudeClampC32
{
    __m128 l2, half, three, full;
};
template <bool InPlace>
inline void clampMagnitudeGroupC32(const float* s, float* d, int32_t k, bool above,
                                   const MagnitudeClampC32& c)
{
    __m128 a, b;
    if (k == 4)
    {
        a = _mm_loadu_ps(s);
        b = _mm_loadu_ps(s + 4);
    }
    else if (k == 2)
        a = b = _mm_loadu_ps(s);
    else
        a = b = _mm_movelh_ps(load2f(s), load2f(s));
    __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 im0 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 sq = _mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im0, im0));
    __m128 mark = above ? _mm_cmplt_ps(c.l2, sq) : _mm_cmpnle_ps(c.l2, sq);
    if (_mm_movemask_ps(mark) == 0)
    {
        if (!InPlace)
        {
            if (k == 4)
            {
                _mm_storeu_ps(d, a);
                _mm_storeu_ps(d + 4, b);
            }
            else if (k == 2)
                _mm_storeu_ps(d, a);
            else
                store2f(d, a);
        }
        return;
    }
    if (!above)
    {
        const __m128 zero = _mm_cmpeq_ps(sq, _mm_setzero_ps());
        mark = _mm_andnot_ps(zero, mark);
        re = _mm_or_ps(_mm_and_ps(zero, _mm_add_ps(re, c.full)), _mm_andnot_ps(zero, re));
    }
    const __m128 sv = _mm_or_ps(_mm_and_ps(mark, sq), _mm_andnot_ps(mark, c.l2));
    const __m128 y = _mm_rsqrt_ps(sv);
    const __m128 f = _mm_mul_ps(_mm_mul_ps(y, c.half), _mm_sub_ps(c.three, _mm_mul_ps(_mm_mul_ps(sv, y), y)));
    re = _mm_mul_ps(re, f);
    const __m128 im = _mm_mul_ps(im0, f);
    const __m128 lo = _mm_unpacklo_ps(re, im);
    if (k == 4)
    {
        _mm_storeu_ps(d, lo);
        _mm_storeu_ps(d + 4, _mm_unpackhi_ps(re, im));
    }
    else if (k == 2)
        _mm_storeu_ps(d, lo);
    else
        store2f(d, lo);
}
template <bool InPlace>
inline void clampMagnitudeC32(float level, const float* src, float* dst, int32_t n, bool above)
{
    MagnitudeClampC32 c;
    c.l2 = _mm_set1_ps(level * level);
    const float half = level * 0.5f;
    c.half = _mm_set1_ps(half);
    c.three = _mm_set1_ps(3.0f);
    c.full = _mm_set1_ps(half + half);
    int32_t i = 0;
    if (addressOf(src) % 16 == 8)
    {
        clampMagnitudeGroupC32<InPlace>(src, dst, 1, above, c);
        i = 1;
    }
    for (; n - i >= 4; i += 4)
        clampMagnitudeGroupC32<InPlace>(src + 2 * i, dst + 2 * i, 4, above, c);
    if (n - i >= 2)
    {
        clampMagnitudeGroupC32<InPlace>(src + 2 * i, dst + 2 * i, 2, above, c);
        i += 2;
    }
    if (i < n)
        clampMagnitudeGroupC32<InPlace>(src + 2 * i, dst + 2 * i, 1, above, c);
}

// Complex elements as raw storage for mapElements.
struct Ci16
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

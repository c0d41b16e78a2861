// 4 x float32 (V4f), the layer's main register. Part of simd/vec.h; kernels include that.
#pragma once

#include "simd/vec_base.h"

#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

namespace vpk::VP_CLASS_NS
{
struct V4f
{
    __m128 v;

    static V4f load(const float* p) { return {_mm_load_ps(p)}; }
    static V4f loadu(const float* p) { return {_mm_loadu_ps(p)}; }
    // One element into lane 0, the other lanes zero (any address: the same movss once optimised).
    static V4f loadLane0(const float* p) { return {_mm_set_ss(loadAny(p))}; }
    static V4f broadcast(float x) { return {_mm_set1_ps(x)}; }
    static V4f splatBits(uint32_t bits) { return {splatBitsF(bits)}; }
    static V4f zero() { return {_mm_setzero_ps()}; }
    // x in lane 0, the other lanes +0.
    static V4f lane0Only(float x) { return {_mm_set_ss(x)}; }
    void store(float* p) const { _mm_store_ps(p, v); }
    void storeu(float* p) const { _mm_storeu_ps(p, v); }
    void storeLane0(float* p) const { storeAny(p, _mm_cvtss_f32(v)); }
    void stream(float* p) const { _mm_stream_ps(p, v); }
    // Two elements (8 bytes, any 4-byte address) into lanes 0 and 1, lanes 2 and 3 zero; lanes 0 and 1 out.
    static V4f loadLow64(const float* p) { return {load2f(p)}; }
    void storeLow64(float* p) const { store2f(p, v); }
    // Lanes 2 and 3 to p (8 bytes, any 4-byte address).
    void storeHigh64(float* p) const { _mm_storeh_pi(reinterpret_cast<__m64*>(p), v); }
};

inline V4f operator+(V4f a, V4f b)
{
    return {_mm_add_ps(a.v, b.v)};
}
inline V4f operator-(V4f a, V4f b)
{
    return {_mm_sub_ps(a.v, b.v)};
}
inline V4f operator*(V4f a, V4f b)
{
    return {_mm_mul_ps(a.v, b.v)};
}
inline V4f operator/(V4f a, V4f b)
{
    return {_mm_div_ps(a.v, b.v)};
}
inline V4f min(V4f a, V4f b)
{
    return {_mm_min_ps(a.v, b.v)};
}
inline V4f max(V4f a, V4f b)
{
    return {_mm_max_ps(a.v, b.v)};
}
inline V4f sqrt(V4f a)
{
    return {_mm_sqrt_ps(a.v)};
}
inline V4f rcp(V4f a)
{
    return {_mm_rcp_ps(a.v)};
}
inline V4f rsqrt(V4f a)
{
    return {_mm_rsqrt_ps(a.v)};
}
// Lane 0 only (the other lanes come from a): the single-element steps of the kernels' heads and tails.
inline V4f addLane0(V4f a, V4f b)
{
    return {_mm_add_ss(a.v, b.v)};
}
inline V4f mulLane0(V4f a, V4f b)
{
    return {_mm_mul_ss(a.v, b.v)};
}
inline V4f minLane0(V4f a, V4f b)
{
    return {_mm_min_ss(a.v, b.v)};
}
inline V4f maxLane0(V4f a, V4f b)
{
    return {_mm_max_ss(a.v, b.v)};
}
inline V4f sqrtLane0(V4f a)
{
    return {_mm_sqrt_ss(a.v)};
}
// Lane 0 of b, lanes 1 to 3 of a.
inline V4f replaceLane0(V4f a, V4f b)
{
    return {_mm_move_ss(a.v, b.v)};
}
// The processor's reciprocal-square-root estimate of lane 0 (about 12 bits; the value differs between
// processor makers), the other lanes from a.
inline V4f rsqrtLane0(V4f a)
{
    return {_mm_rsqrt_ss(a.v)};
}
inline V4f bitAnd(V4f a, V4f b)
{
    return {_mm_and_ps(a.v, b.v)};
}
inline V4f bitAndNot(V4f a, V4f b)
{
    return {_mm_andnot_ps(a.v, b.v)};
} // ~a & b
inline V4f bitOr(V4f a, V4f b)
{
    return {_mm_or_ps(a.v, b.v)};
}
inline V4f bitXor(V4f a, V4f b)
{
    return {_mm_xor_ps(a.v, b.v)};
}
inline V4f cmpEq(V4f a, V4f b)
{
    return {_mm_cmpeq_ps(a.v, b.v)};
}
inline V4f cmpLt(V4f a, V4f b)
{
    return {_mm_cmplt_ps(a.v, b.v)};
}
inline V4f cmpLe(V4f a, V4f b)
{
    return {_mm_cmple_ps(a.v, b.v)};
}
inline V4f cmpGt(V4f a, V4f b)
{
    return {_mm_cmpgt_ps(a.v, b.v)};
}
// Not a > b and not a < b: also true where either lane is NaN.
inline V4f cmpNotGt(V4f a, V4f b)
{
    return {_mm_cmpngt_ps(a.v, b.v)};
}
inline V4f cmpNotLt(V4f a, V4f b)
{
    return {_mm_cmpnlt_ps(a.v, b.v)};
}
inline V4f cmpNotLe(V4f a, V4f b)
{
    return {_mm_cmpnle_ps(a.v, b.v)};
}
inline int moveMask(V4f a)
{
    return _mm_movemask_ps(a.v);
}
// Lanes of a where mask is set, else lanes of b (baseline form of a blend).
inline V4f select(V4f mask, V4f a, V4f b)
{
    return bitOr(bitAnd(mask, a), bitAndNot(mask, b));
}

// (a0 b0 a1 b1) and (a2 b2 a3 b3).
inline V4f interleaveLo(V4f a, V4f b)
{
    return {_mm_unpacklo_ps(a.v, b.v)};
}
inline V4f interleaveHi(V4f a, V4f b)
{
    return {_mm_unpackhi_ps(a.v, b.v)};
}
// (a[A] a[B] b[C] b[D]): two lanes of a, then two of b.
template <int A, int B, int C, int D> inline V4f shuffle(V4f a, V4f b)
{
    return {_mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(D, C, B, A))};
}
// (a0 a2 b0 b2) and (a1 a3 b1 b3): the real and the imaginary parts of two complex pairs.
inline V4f evenLanes(V4f a, V4f b)
{
    return shuffle<0, 2, 0, 2>(a, b);
}
inline V4f oddLanes(V4f a, V4f b)
{
    return shuffle<1, 3, 1, 3>(a, b);
}
// (a0 a1 b0 b1) and (a2 a3 a2 a3): low halves joined, the high half moved down.
inline V4f lowHalves(V4f a, V4f b)
{
    return {_mm_movelh_ps(a.v, b.v)};
}
inline V4f highHalfDown(V4f a)
{
    return {_mm_movehl_ps(a.v, a.v)};
}
inline V4f reverse(V4f a)
{
    return {_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(0, 1, 2, 3))};
}
inline float lane0(V4f a)
{
    return _mm_cvtss_f32(a.v);
}
// Lane 0 to int32, rounded by the MXCSR mode; out of range (and NaN) gives 0x80000000.
inline int32_t roundLane0ToInt(V4f a)
{
    return _mm_cvtss_si32(a.v);
}

inline void transpose(V4f& a, V4f& b, V4f& c, V4f& d)
{
    _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v);
}
// (a[A] a[B] a[C] a[D]).
template <int A, int B, int C, int D> inline V4f permute(V4f a)
{
    return shuffle<A, B, C, D>(a, a);
}
// (a2 a3 b2 b3): the high halves joined.
inline V4f highHalves(V4f a, V4f b)
{
    return {_mm_movehl_ps(b.v, a.v)};
}
// a stays the first operand (its NaN payload wins), as addInOrder(float).
inline V4f addInOrder(V4f a, V4f b)
{
#if defined(__AVX__)
    __m128 r;
    asm("vaddps %2, %1, %0" : "=x"(r) : "x"(a.v), "x"(b.v));
    return {r};
#else
    asm("addps %1, %0" : "+x"(a.v) : "x"(b.v));
    return a;
#endif
}
inline V4f mulInOrder(V4f a, V4f b)
{
#if defined(__AVX__)
    __m128 r;
    asm("vmulps %2, %1, %0" : "=x"(r) : "x"(a.v), "x"(b.v));
    return {r};
#else
    asm("mulps %1, %0" : "+x"(a.v) : "x"(b.v));
    return a;
#endif
}
// Lanes S..3 of lo followed by lanes 0..S-1 of hi (0 <= S <= 4): a window slid by S lanes.
template <int S> inline V4f alignLanes(V4f lo, V4f hi)
{
    static_assert(S >= 0 && S <= 4);
    if constexpr (S == 0)
        return lo;
    else if constexpr (S == 4)
        return hi;
    else
    {
        const __m128i l = _mm_castps_si128(lo.v), h = _mm_castps_si128(hi.v);
#if defined(__SSSE3__)
        return {_mm_castsi128_ps(_mm_alignr_epi8(h, l, 4 * S))};
#else
        return {_mm_castsi128_ps(_mm_or_si128(_mm_srli_si128(l, 4 * S), _mm_slli_si128(h, 16 - 4 * S)))};
#endif
    }
}
// (l0 l1 l2 l3), lane 0 first.
inline V4f lanesOf(float l0, float l1, float l2, float l3)
{
    return {_mm_set_ps(l3, l2, l1, l0)};
}
} // namespace vpk::VP_CLASS_NS

// 8 x float32 (V8f) and its bit-pattern carrier 8 x int32 (V8i), class 5 only; clearUpper for every class.
// Part of simd/vec.h; kernels include that.
#pragma once

#include "simd/v4i.h"

#if defined(__AVX__)
#include <immintrin.h>
#endif

namespace vpk::VP_CLASS_NS
{
#if defined(__AVX__)
// 8 x int32 carries bit patterns only: class 5 has no 256-bit integer arithmetic.
struct V8i
{
    __m256i v;

    static V8i load(const void* p) { return {_mm256_load_si256(static_cast<const __m256i*>(p))}; }
    static V8i loadu(const void* p) { return {_mm256_loadu_si256(static_cast<const __m256i*>(p))}; }
    static V8i broadcast(int32_t x) { return {_mm256_set1_epi32(x)}; }
    static V8i zero() { return {_mm256_setzero_si256()}; }
    // (l0 l1 ... l7), lane 0 first.
    static V8i fromLanes(int32_t l0, int32_t l1, int32_t l2, int32_t l3, int32_t l4, int32_t l5, int32_t l6,
                         int32_t l7)
    {
        return {_mm256_setr_epi32(l0, l1, l2, l3, l4, l5, l6, l7)};
    }
    void store(void* p) const { _mm256_store_si256(static_cast<__m256i*>(p), v); }
    void storeu(void* p) const { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    // Non-temporal store to a 32-byte aligned address.
    void stream(void* p) const { _mm256_stream_si256(static_cast<__m256i*>(p), v); }
};

struct V8f
{
    __m256 v;

    static V8f load(const float* p) { return {_mm256_load_ps(p)}; }
    static V8f loadu(const float* p) { return {_mm256_loadu_ps(p)}; }
    // The lanes whose mask lane has its top bit set; the others read nothing and are zero.
    static V8f maskLoad(const float* p, V8i mask) { return {_mm256_maskload_ps(p, mask.v)}; }
    static V8f broadcast(float x) { return {_mm256_set1_ps(x)}; }
    // The element at p (any 4-byte address) in every lane.
    static V8f loadBroadcast(const float* p) { return {_mm256_broadcast_ss(p)}; }
    // The four floats at p (16-byte aligned) in both 128-bit halves.
    static V8f broadcast4(const float* p)
    {
        return {_mm256_broadcast_ps(reinterpret_cast<const __m128*>(p))};
    }
    static V8f splatBits(uint32_t bits)
    {
        return {_mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int32_t>(bits)))};
    }
    static V8f zero() { return {_mm256_setzero_ps()}; }
    void store(float* p) const { _mm256_store_ps(p, v); }
    void storeu(float* p) const { _mm256_storeu_ps(p, v); }
    void stream(float* p) const { _mm256_stream_ps(p, v); }
    void maskStore(float* p, V8i mask) const { _mm256_maskstore_ps(p, mask.v, v); }
};

inline V8f operator+(V8f a, V8f b)
{
    return {_mm256_add_ps(a.v, b.v)};
}
inline V8f operator-(V8f a, V8f b)
{
    return {_mm256_sub_ps(a.v, b.v)};
}
inline V8f operator*(V8f a, V8f b)
{
    return {_mm256_mul_ps(a.v, b.v)};
}
inline V8f operator/(V8f a, V8f b)
{
    return {_mm256_div_ps(a.v, b.v)};
}
inline V8f addInOrder(V8f a, V8f b)
{
    __m256 r;
    asm("vaddps %2, %1, %0" : "=x"(r) : "x"(a.v), "x"(b.v));
    return {r};
}
inline V8f mulInOrder(V8f a, V8f b)
{
    __m256 r;
    asm("vmulps %2, %1, %0" : "=x"(r) : "x"(a.v), "x"(b.v));
    return {r};
}
inline V8f min(V8f a, V8f b)
{
    return {_mm256_min_ps(a.v, b.v)};
}
inline V8f max(V8f a, V8f b)
{
    return {_mm256_max_ps(a.v, b.v)};
}
inline V8f sqrt(V8f a)
{
    return {_mm256_sqrt_ps(a.v)};
}
inline V8f rcp(V8f a)
{
    return {_mm256_rcp_ps(a.v)};
}
inline V8f rsqrt(V8f a)
{
    return {_mm256_rsqrt_ps(a.v)};
}
inline V8f bitAnd(V8f a, V8f b)
{
    return {_mm256_and_ps(a.v, b.v)};
}
inline V8f bitAndNot(V8f a, V8f b)
{
    return {_mm256_andnot_ps(a.v, b.v)};
}
inline V8f bitOr(V8f a, V8f b)
{
    return {_mm256_or_ps(a.v, b.v)};
}
inline V8f bitXor(V8f a, V8f b)
{
    return {_mm256_xor_ps(a.v, b.v)};
}
inline V8f cmpLt(V8f a, V8f b)
{
    return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OS)};
}
inline V8f cmpEq(V8f a, V8f b)
{
    return {_mm256_cmp_ps(a.v, b.v, _CMP_EQ_OQ)};
}
inline int moveMask(V8f a)
{
    return _mm256_movemask_ps(a.v);
}
inline V8f asFloats(V8i a)
{
    return {_mm256_castsi256_ps(a.v)};
}
inline V4f lowHalf(V8f a)
{
    return {_mm256_castps256_ps128(a.v)};
}
inline V4f highHalf(V8f a)
{
    return {_mm256_extractf128_ps(a.v, 1)};
}
// Lane moves within each 128-bit half, as the four-lane forms do on each half: (a0 b0 a1 b1 | a4 b4 a5 b5),
// (a2 b2 a3 b3 | a6 b6 a7 b7), (a[A] a[B] b[C] b[D] | the same of lanes 4-7), even and odd lanes.
inline V8f interleaveLo(V8f a, V8f b)
{
    return {_mm256_unpacklo_ps(a.v, b.v)};
}
inline V8f interleaveHi(V8f a, V8f b)
{
    return {_mm256_unpackhi_ps(a.v, b.v)};
}
template <int A, int B, int C, int D> inline V8f shuffle(V8f a, V8f b)
{
    return {_mm256_shuffle_ps(a.v, b.v, _MM_SHUFFLE(D, C, B, A))};
}
inline V8f evenLanes(V8f a, V8f b)
{
    return shuffle<0, 2, 0, 2>(a, b);
}
inline V8f oddLanes(V8f a, V8f b)
{
    return shuffle<1, 3, 1, 3>(a, b);
}
// Lane l from b where bit l of Mask is set, from a elsewhere (bits copied, values untouched).
template <int Mask> inline V8f blend(V8f a, V8f b)
{
    return {_mm256_blend_ps(a.v, b.v, Mask)};
}
// (a4 .. a7 a0 .. a3): the 128-bit halves exchanged.
inline V8f swapHalves(V8f a)
{
    return {_mm256_permute2f128_ps(a.v, a.v, 0x01)};
}
inline V8i asInts(V8f a)
{
    return {_mm256_castps_si256(a.v)};
}
inline V4i lowHalf(V8i a)
{
    return {_mm256_castsi256_si128(a.v)};
}
inline V4i highHalf(V8i a)
{
    return {_mm256_extractf128_si256(a.v, 1)};
}
// (lo, hi) as one 8-lane value.
inline V8i fromHalves(V4i lo, V4i hi)
{
    return {_mm256_insertf128_si256(_mm256_castsi128_si256(lo.v), hi.v, 1)};
}
// Lane equality of int32 lanes, all ones where true, one half at a time (no 256-bit integer compare).
inline V8i cmpEq(V8i a, V8i b)
{
    return fromHalves(cmpEq(lowHalf(a), lowHalf(b)), cmpEq(highHalf(a), highHalf(b)));
}
// Lane shift of int32 lanes, one half at a time (no 256-bit integer shift).
template <int N> inline V8i shiftLeft(V8i a)
{
    return fromHalves(shiftLeft<N>(lowHalf(a)), shiftLeft<N>(highHalf(a)));
}
// Conversions as the four-lane forms: to float32, and to int32 rounded by the current mode or truncated
// (out of range and NaN give -2^31).
inline V8f toFloats(V8i a)
{
    return {_mm256_cvtepi32_ps(a.v)};
}
inline V8i roundToInts(V8f a)
{
    return {_mm256_cvtps_epi32(a.v)};
}
inline V8i truncateToInts(V8f a)
{
    return {_mm256_cvttps_epi32(a.v)};
}
inline V8f cmpGt(V8f a, V8f b)
{
    return {_mm256_cmp_ps(a.v, b.v, _CMP_GT_OS)};
}
// Not a < b: also where either lane is NaN.
inline V8f cmpNotLt(V8f a, V8f b)
{
    return {_mm256_cmp_ps(a.v, b.v, _CMP_NLT_US)};
}
// Not a <= b: also where either lane is NaN. For a non-negative a and b the largest finite float32, the
// lanes an int32 compare of the bit patterns would find above b (infinities and NaNs).
inline V8f cmpNotLe(V8f a, V8f b)
{
    return {_mm256_cmp_ps(a.v, b.v, _CMP_NLE_US)};
}
// Either lane NaN (quiet: no invalid flag).
inline V8f cmpUnordered(V8f a, V8f b)
{
    return {_mm256_cmp_ps(a.v, b.v, _CMP_UNORD_Q)};
}

// Quiet compares (no invalid flag for a quiet NaN operand), all ones where true.
inline V8f cmpLtQuiet(V8f a, V8f b)
{
    return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)};
}
inline V8f cmpLeQuiet(V8f a, V8f b)
{
    return {_mm256_cmp_ps(a.v, b.v, _CMP_LE_OQ)};
}
// Lanes of a where mask is set, else lanes of b.
inline V8f select(V8f mask, V8f a, V8f b)
{
    return {_mm256_blendv_ps(b.v, a.v, mask.v)};
}
// (lo, hi) as one 8-lane value.
inline V8f fromHalves(V4f lo, V4f hi)
{
    return {_mm256_insertf128_ps(_mm256_castps128_ps256(lo.v), hi.v, 1)};
}
// (a7 a6 ... a0): lanes reversed within each half, then the halves swapped.
inline V8f reverse(V8f a)
{
    const __m256 inHalf = _mm256_permute_ps(a.v, _MM_SHUFFLE(0, 1, 2, 3));
    return {_mm256_permute2f128_ps(inHalf, inHalf, 0x01)};
}
inline float lane0(V8f a)
{
    return _mm_cvtss_f32(_mm256_castps256_ps128(a.v));
}
// (l0 l1 ... l7), lane 0 first.
inline V8f lanesOf(float l0, float l1, float l2, float l3, float l4, float l5, float l6, float l7)
{
    return {_mm256_set_ps(l7, l6, l5, l4, l3, l2, l1, l0)};
}
// Each pair's even lane (or odd lane) in both of its places: (a0 a0 a2 a2 ...), (a1 a1 a3 a3 ...).
inline V8f duplicateEven(V8f a)
{
    return {_mm256_moveldup_ps(a.v)};
}
inline V8f duplicateOdd(V8f a)
{
    return {_mm256_movehdup_ps(a.v)};
}
// (a[A] a[B] a[C] a[D]) within each 128-bit half.
template <int A, int B, int C, int D> inline V8f permute(V8f a)
{
    return {_mm256_permute_ps(a.v, _MM_SHUFFLE(D, C, B, A))};
}
// a - b in the even lanes, a + b in the odd lanes (a stays the first operand).
inline V8f subtractEvenAddOdd(V8f a, V8f b)
{
    return {_mm256_addsub_ps(a.v, b.v)};
}

// 128-bit halves joined: (a.lo, b.lo) and (a.hi, b.hi).
inline V8f lowHalves(V8f a, V8f b)
{
    return {_mm256_permute2f128_ps(a.v, b.v, 0x20)};
}
inline V8f highHalves(V8f a, V8f b)
{
    return {_mm256_permute2f128_ps(a.v, b.v, 0x31)};
}

// The 4 x 4 transposes of rows r[0..3] and of rows r[4..7] inside each 128-bit half: afterwards r[l]
// (l < 4) holds column l of rows 0..3 in its low half and column l + 4 in its high half, r[l + 4] the same
// of rows 4..7.
[[gnu::always_inline]] inline void transposeHalves(V8f* r)
{
    const V8f t0 = interleaveLo(r[0], r[1]), t1 = interleaveHi(r[0], r[1]);
    const V8f t2 = interleaveLo(r[2], r[3]), t3 = interleaveHi(r[2], r[3]);
    const V8f t4 = interleaveLo(r[4], r[5]), t5 = interleaveHi(r[4], r[5]);
    const V8f t6 = interleaveLo(r[6], r[7]), t7 = interleaveHi(r[6], r[7]);
    r[0] = shuffle<0, 1, 0, 1>(t0, t2);
    r[1] = shuffle<2, 3, 2, 3>(t0, t2);
    r[2] = shuffle<0, 1, 0, 1>(t1, t3);
    r[3] = shuffle<2, 3, 2, 3>(t1, t3);
    r[4] = shuffle<0, 1, 0, 1>(t4, t6);
    r[5] = shuffle<2, 3, 2, 3>(t4, t6);
    r[6] = shuffle<0, 1, 0, 1>(t5, t7);
    r[7] = shuffle<2, 3, 2, 3>(t5, t7);
}
// The 8 x 8 transpose of the rows r[0..7]: afterwards r[l] holds lane l of every row, row 0 first.
[[gnu::always_inline]] inline void transpose(V8f* r)
{
    transposeHalves(r);
    const V8f s[8] = {r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]};
    for (int l = 0; l < 4; ++l)
    {
        r[l] = lowHalves(s[l], s[l + 4]);
        r[l + 4] = highHalves(s[l], s[l + 4]);
    }
}

// Clears the upper halves of the 256-bit registers; class-5 kernels call it before returning.
inline void clearUpper()
{
    _mm256_zeroupper();
}
#else
inline void clearUpper() {}
#endif
} // namespace vpk::VP_CLASS_NS

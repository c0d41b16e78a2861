// 4 x int32 (V4i), the same register also read as int16 and uint8 lanes, with its casts and conversions to
// and from V4f. Part of simd/vec.h; kernels include that.
#pragma once

#include "simd/v4f.h"

#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif
#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

namespace vpk::VP_CLASS_NS
{
// Integer lanes and the bit patterns of float32 lanes (exponent fields, masks, integer compares of
// patterns); casts between V4f and V4i cost no instruction.
struct V4i
{
    __m128i v;

    static V4i loadu(const void* p) { return {_mm_loadu_si128(static_cast<const __m128i*>(p))}; }
    static V4i load(const void* p) { return {_mm_load_si128(static_cast<const __m128i*>(p))}; }
    // 8 bytes at any address into the low half; the high half is zero.
    static V4i loadLow64(const void* p) { return {_mm_loadl_epi64(static_cast<const __m128i*>(p))}; }
    static V4i broadcast(int32_t x) { return {_mm_set1_epi32(x)}; }
    static V4i broadcast16(int16_t x) { return {_mm_set1_epi16(x)}; }
    static V4i splatBits(uint32_t bits) { return {splatBitsI(bits)}; }
    // Both 64-bit halves set to one pattern.
    static V4i splatBits64(uint64_t bits) { return {_mm_set1_epi64x(static_cast<int64_t>(bits))}; }
    static V4i zero() { return {_mm_setzero_si128()}; }
    // x in lane 0, the other lanes zero.
    static V4i lane0Only(int32_t x) { return {_mm_cvtsi32_si128(x)}; }
    // The 64-bit pattern x in the low half, the high half zero.
    static V4i lane0Only64(int64_t x) { return {_mm_cvtsi64_si128(x)}; }
    void store(void* p) const { _mm_store_si128(static_cast<__m128i*>(p), v); }
    void storeu(void* p) const { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    // The low 8 bytes to any address.
    void storeLow64(void* p) const { _mm_storel_epi64(static_cast<__m128i*>(p), v); }
    // Non-temporal store to a 16-byte aligned address (bypasses the cache; fence before the data is shared).
    void stream(void* p) const { _mm_stream_si128(static_cast<__m128i*>(p), v); }
};

inline V4i operator+(V4i a, V4i b)
{
    return {_mm_add_epi32(a.v, b.v)};
}
inline V4i operator-(V4i a, V4i b)
{
    return {_mm_sub_epi32(a.v, b.v)};
}
inline V4i bitAnd(V4i a, V4i b)
{
    return {_mm_and_si128(a.v, b.v)};
}
inline V4i bitAndNot(V4i a, V4i b)
{
    return {_mm_andnot_si128(a.v, b.v)};
} // ~a & b
inline V4i bitOr(V4i a, V4i b)
{
    return {_mm_or_si128(a.v, b.v)};
}
inline V4i bitXor(V4i a, V4i b)
{
    return {_mm_xor_si128(a.v, b.v)};
}
template <int N> inline V4i shiftLeft(V4i a)
{
    return {_mm_slli_epi32(a.v, N)};
}
template <int N> inline V4i shiftRightLogical(V4i a)
{
    return {_mm_srli_epi32(a.v, N)};
}
template <int N> inline V4i shiftRightArithmetic(V4i a)
{
    return {_mm_srai_epi32(a.v, N)};
}
// Signed lane compares: all ones where true.
inline V4i cmpEq(V4i a, V4i b)
{
    return {_mm_cmpeq_epi32(a.v, b.v)};
}
inline V4i cmpGt(V4i a, V4i b)
{
    return {_mm_cmpgt_epi32(a.v, b.v)};
}
inline V4i cmpLt(V4i a, V4i b)
{
    return {_mm_cmplt_epi32(a.v, b.v)};
}
inline V4i select(V4i mask, V4i a, V4i b)
{
    return {select(mask.v, a.v, b.v)};
}
// (a0 b0 a1 b1).
inline V4i interleaveLo(V4i a, V4i b)
{
    return {_mm_unpacklo_epi32(a.v, b.v)};
}
// (a2 b2 a3 b3).
inline V4i interleaveHi(V4i a, V4i b)
{
    return {_mm_unpackhi_epi32(a.v, b.v)};
}
// (a[A] a[B] a[C] a[D]).
template <int A, int B, int C, int D> inline V4i permute(V4i a)
{
    return {_mm_shuffle_epi32(a.v, _MM_SHUFFLE(D, C, B, A))};
}
// The eight int16 lanes of a, then those of b, each int32 lane saturated to [-32768, 32767].
inline V4i packSaturate16(V4i a, V4i b)
{
    return {_mm_packs_epi32(a.v, b.v)};
}
// int16 lanes 0-3 (Low) or 4-7 (High) sign-extended to int32.
inline V4i widenLow16(V4i a)
{
    return {_mm_srai_epi32(_mm_unpacklo_epi16(a.v, a.v), 16)};
}
inline V4i widenHigh16(V4i a)
{
    return {_mm_srai_epi32(_mm_unpackhi_epi16(a.v, a.v), 16)};
}
// a0 b0 + a1 b1 of each pair of int16 lanes, in the int32 lane they share; exact except that four
// -32768 lanes give 0x80000000.
inline V4i multiplyAddPairs16(V4i a, V4i b)
{
    return {_mm_madd_epi16(a.v, b.v)};
}
// The low 32 bits of each lane's product (the baseline form multiplies even and odd lanes apart).
inline V4i mulLow32(V4i a, V4i b)
{
#if defined(__SSE4_1__)
    return {_mm_mullo_epi32(a.v, b.v)};
#else
    const __m128i even = _mm_mul_epu32(a.v, b.v);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a.v, 32), _mm_srli_epi64(b.v, 32));
    return {_mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                               _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)))};
#endif
}
// The same register as eight signed int16 lanes: minimum, maximum, compares (all ones where true).
inline V4i min16(V4i a, V4i b)
{
    return {_mm_min_epi16(a.v, b.v)};
}
inline V4i max16(V4i a, V4i b)
{
    return {_mm_max_epi16(a.v, b.v)};
}
inline V4i cmpGt16(V4i a, V4i b)
{
    return {_mm_cmpgt_epi16(a.v, b.v)};
}
inline V4i cmpLt16(V4i a, V4i b)
{
    return {_mm_cmplt_epi16(a.v, b.v)};
}
inline int32_t lane0(V4i a)
{
    return _mm_cvtsi128_si32(a.v);
}
// 64-bit halves: (a.lo b.lo), (a.hi b.hi).
inline V4i interleaveLo64(V4i a, V4i b)
{
    return {_mm_unpacklo_epi64(a.v, b.v)};
}
inline V4i interleaveHi64(V4i a, V4i b)
{
    return {_mm_unpackhi_epi64(a.v, b.v)};
}
// int16 lanes alternately from a and b: lanes 0..3 of each, lanes 4..7 of each.
inline V4i interleaveLo16(V4i a, V4i b)
{
    return {_mm_unpacklo_epi16(a.v, b.v)};
}
inline V4i interleaveHi16(V4i a, V4i b)
{
    return {_mm_unpackhi_epi16(a.v, b.v)};
}
// int16 lanes 0..3 become (a[A] a[B] a[C] a[D]); lanes 4..7 kept.
template <int A, int B, int C, int D> inline V4i permuteLow16(V4i a)
{
    return {_mm_shufflelo_epi16(a.v, _MM_SHUFFLE(D, C, B, A))};
}
// The eight int16 lanes in reverse order.
inline V4i reverse16(V4i a)
{
    const __m128i w =
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(a.v, _MM_SHUFFLE(0, 1, 2, 3)), _MM_SHUFFLE(0, 1, 2, 3));
    return {_mm_shuffle_epi32(w, _MM_SHUFFLE(1, 0, 3, 2))};
}
// The sixteen bytes in reverse order; one shuffle from class 2 on.
inline V4i reverseBytes(V4i a)
{
#if defined(__SSSE3__)
    return {_mm_shuffle_epi8(a.v, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15))};
#else
    const V4i w = reverse16(a);
    return {_mm_or_si128(_mm_slli_epi16(w.v, 8), _mm_srli_epi16(w.v, 8))};
#endif
}
// The whole register moved up by N bytes, zeros shifted in (the counterpart of shiftRightBytes below).
template <int N> inline V4i shiftLeftBytes(V4i a)
{
    return {_mm_slli_si128(a.v, N)};
}
// Bytes N..15 of lo followed by bytes 0..N-1 of hi (0 < N < 16); one instruction from class 2 on.
template <int N> inline V4i alignBytes(V4i lo, V4i hi)
{
#if defined(__SSSE3__)
    return {_mm_alignr_epi8(hi.v, lo.v, N)};
#else
    return {_mm_or_si128(_mm_srli_si128(lo.v, N), _mm_slli_si128(hi.v, 16 - N))};
#endif
}
// The same register as sixteen uint8 lanes: minimum and maximum.
inline V4i minU8(V4i a, V4i b)
{
    return {_mm_min_epu8(a.v, b.v)};
}
inline V4i maxU8(V4i a, V4i b)
{
    return {_mm_max_epu8(a.v, b.v)};
}
// All 16 bytes equal.
inline bool sameBits(V4i a, V4i b)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi8(a.v, b.v)) == 0xFFFF;
}
// The whole register moved down by N bytes, zeros shifted in (N = 8: the high 64-bit half into the low).
template <int N> inline V4i shiftRightBytes(V4i a)
{
    return {_mm_srli_si128(a.v, N)};
}
// The top bit of each of the 16 bytes, byte 0 in bit 0.
inline int moveMaskBytes(V4i a)
{
    return _mm_movemask_epi8(a.v);
}
// The low 8 bytes as one integer.
inline uint64_t low64(V4i a)
{
    return static_cast<uint64_t>(_mm_cvtsi128_si64(a.v));
}
// Sums of the two 64-bit lanes (wrapping), and unsigned saturating 16-bit differences (0 where b >= a).
inline V4i add64(V4i a, V4i b)
{
    return {_mm_add_epi64(a.v, b.v)};
}
inline V4i subSaturateU16(V4i a, V4i b)
{
    return {_mm_subs_epu16(a.v, b.v)};
}

// Bit casts and conversions between the float32 and int32 lanes.
inline V4i asInts(V4f a)
{
    return {_mm_castps_si128(a.v)};
}
inline V4f asFloats(V4i a)
{
    return {_mm_castsi128_ps(a.v)};
}
inline V4f toFloats(V4i a)
{
    return {_mm_cvtepi32_ps(a.v)};
}
// Rounded by the MXCSR mode (nearest even by default); out of range gives 0x80000000.
inline V4i roundToInts(V4f a)
{
    return {_mm_cvtps_epi32(a.v)};
}
inline V4i truncateToInts(V4f a)
{
    return {_mm_cvttps_epi32(a.v)};
}
} // namespace vpk::VP_CLASS_NS

// The small vector layer the kernels are written against. Each processor class compiles it in its own
// namespace (vpk::<class tag>), so an inline copy built with one instruction set can never be linked into
// another class's code. Only plain operations: no fused multiply-add, estimates are named operations so
// that scalar models in the tests can reproduce them.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <emmintrin.h>
#include <xmmintrin.h>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif
#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif
#if defined(__AVX__)
#include <immintrin.h>
#endif

#include <cstdint>
#include <cstring>

namespace vpk::VP_CLASS_NS
{
// ---- Bit patterns and addresses -----------------------------------------------------------------------
inline uint32_t bitsOf(float x)
{
    uint32_t b;
    std::memcpy(&b, &x, 4);
    return b;
}
inline float floatOf(uint32_t b)
{
    float x;
    std::memcpy(&x, &b, 4);
    return x;
}
inline uintptr_t addressOf(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}
// bytes is a power of two.
inline bool isAligned(const void* p, uintptr_t bytes)
{
    return (addressOf(p) & (bytes - 1)) == 0;
}

// Vectors with every lane set to one bit pattern (constants given by their bits, so no decimal rounding can
// change them).
inline __m128 splatBitsF(uint32_t bits)
{
    return _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(bits)));
}
inline __m128i splatBitsI(uint32_t bits)
{
    return _mm_set1_epi32(static_cast<int32_t>(bits));
}
inline __m128d splatBitsD(uint64_t bits)
{
    return _mm_castsi128_pd(_mm_set1_epi64x(static_cast<int64_t>(bits)));
}

// 8-byte moves that require no alignment (float pairs, and doubles that may sit at 4-byte addresses).
inline __m128 load2f(const void* p)
{
    return _mm_castsi128_ps(_mm_loadl_epi64(static_cast<const __m128i*>(p)));
}
inline void store2f(void* p, __m128 v)
{
    _mm_storel_epi64(static_cast<__m128i*>(p), _mm_castps_si128(v));
}
inline __m128d load1d(const void* p)
{
    return _mm_castsi128_pd(_mm_loadl_epi64(static_cast<const __m128i*>(p)));
}
inline void store1d(void* p, __m128d v)
{
    _mm_storel_epi64(static_cast<__m128i*>(p), _mm_castpd_si128(v));
}

// Lanes of a where mask is set, else lanes of b, on raw registers.
inline __m128 select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}
inline __m128i select(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// ---- Elements at any address ---------------------------------------------------------------------------
// A plain dereference requires the element type's alignment; arrays the caller may place at any byte
// address are read and written element by element through these (the same instructions once optimised).
template <typename T> inline T loadAny(const T* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T> inline void storeAny(T* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// ---- 4 x float32 --------------------------------------------------------------------------------------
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

// ---- Operand order kept ----------------------------------------------------------------------------
// The compiler treats addition and multiplication as commutative and may swap their operands, while the
// processor returns the first operand's NaN when both are NaN. Where the NaN payload is part of the result
// (the complex products), these forms keep a as the first operand.
inline float addInOrder(float a, float b)
{
#if defined(__AVX__)
    float r;
    asm("vaddss %2, %1, %0" : "=x"(r) : "x"(a), "x"(b));
    return r;
#else
    asm("addss %1, %0" : "+x"(a) : "x"(b));
    return a;
#endif
}
inline float mulInOrder(float a, float b)
{
#if defined(__AVX__)
    float r;
    asm("vmulss %2, %1, %0" : "=x"(r) : "x"(a), "x"(b));
    return r;
#else
    asm("mulss %1, %0" : "+x"(a) : "x"(b));
    return a;
#endif
}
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

// ---- 4 x int32 ------------------------------------------------------------------------------------------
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

// ---- 2 x float64 --------------------------------------------------------------------------------------
struct V2d
{
    __m128d v;

    static V2d load(const double* p) { return {_mm_load_pd(p)}; }
    static V2d loadu(const double* p) { return {_mm_loadu_pd(p)}; }
    static V2d broadcast(double x) { return {_mm_set1_pd(x)}; }
    static V2d zero() { return {_mm_setzero_pd()}; }
    static V2d splatBits(uint64_t bits) { return {splatBitsD(bits)}; }
    // One element at any 4-byte address into lane 0, lane 1 zero.
    static V2d loadLane0(const double* p) { return {load1d(p)}; }
    // x in lane 0, lane 1 zero.
    static V2d lane0Only(double x) { return {_mm_set_sd(x)}; }
    void store(double* p) const { _mm_store_pd(p, v); }
    void storeu(double* p) const { _mm_storeu_pd(p, v); }
    void storeLane0(double* p) const { store1d(p, v); }
    void stream(double* p) const { _mm_stream_pd(p, v); }
};

inline V2d operator+(V2d a, V2d b)
{
    return {_mm_add_pd(a.v, b.v)};
}
inline V2d operator-(V2d a, V2d b)
{
    return {_mm_sub_pd(a.v, b.v)};
}
inline V2d operator*(V2d a, V2d b)
{
    return {_mm_mul_pd(a.v, b.v)};
}
inline V2d operator/(V2d a, V2d b)
{
    return {_mm_div_pd(a.v, b.v)};
}
// a stays the first operand (its NaN payload wins), as addInOrder(V4f).
inline V2d addInOrder(V2d a, V2d b)
{
#if defined(__AVX__)
    __m128d r;
    asm("vaddpd %2, %1, %0" : "=x"(r) : "x"(a.v), "x"(b.v));
    return {r};
#else
    asm("addpd %1, %0" : "+x"(a.v) : "x"(b.v));
    return a;
#endif
}
inline V2d mulInOrder(V2d a, V2d b)
{
#if defined(__AVX__)
    __m128d r;
    asm("vmulpd %2, %1, %0" : "=x"(r) : "x"(a.v), "x"(b.v));
    return {r};
#else
    asm("mulpd %1, %0" : "+x"(a.v) : "x"(b.v));
    return a;
#endif
}
inline V2d sqrt(V2d a)
{
    return {_mm_sqrt_pd(a.v)};
}
inline V2d bitAnd(V2d a, V2d b)
{
    return {_mm_and_pd(a.v, b.v)};
}
inline V2d bitAndNot(V2d a, V2d b)
{
    return {_mm_andnot_pd(a.v, b.v)};
} // ~a & b
inline V2d bitOr(V2d a, V2d b)
{
    return {_mm_or_pd(a.v, b.v)};
}
inline V2d bitXor(V2d a, V2d b)
{
    return {_mm_xor_pd(a.v, b.v)};
}
// Lanes of a where mask is set, else lanes of b.
inline V2d select(V2d mask, V2d a, V2d b)
{
    return bitOr(bitAnd(mask, a), bitAndNot(mask, b));
}
inline V2d cmpLt(V2d a, V2d b)
{
    return {_mm_cmplt_pd(a.v, b.v)};
}
inline V2d cmpEq(V2d a, V2d b)
{
    return {_mm_cmpeq_pd(a.v, b.v)};
}
// Not a > b: also true where either lane is NaN.
inline V2d cmpNotGt(V2d a, V2d b)
{
    return {_mm_cmpngt_pd(a.v, b.v)};
}
// Either lane NaN.
inline V2d cmpUnordered(V2d a, V2d b)
{
    return {_mm_cmpunord_pd(a.v, b.v)};
}
inline V2d cmpLe(V2d a, V2d b)
{
    return {_mm_cmple_pd(a.v, b.v)};
}
// Not a <= b: also true where either lane is NaN.
inline V2d cmpNotLe(V2d a, V2d b)
{
    return {_mm_cmpnle_pd(a.v, b.v)};
}
inline int moveMask(V2d a)
{
    return _mm_movemask_pd(a.v);
}
// Root of lane 0, lane 1 kept.
inline V2d sqrtLane0(V2d a)
{
    return {_mm_sqrt_sd(a.v, a.v)};
}
inline V2d addLane0(V2d a, V2d b)
{
    return {_mm_add_sd(a.v, b.v)};
}
inline V2d mulLane0(V2d a, V2d b)
{
    return {_mm_mul_sd(a.v, b.v)};
}
// Lane 0 of b, lane 1 of a.
inline V2d replaceLane0(V2d a, V2d b)
{
    return {_mm_move_sd(a.v, b.v)};
}
inline double lane0(V2d a)
{
    return _mm_cvtsd_f64(a.v);
}
// (a1 a0).
inline V2d swapLanes(V2d a)
{
    return {_mm_shuffle_pd(a.v, a.v, 1)};
}
// Bit casts between the float64 lanes and the 32-bit integer lanes of the same register.
inline V4i asInts(V2d a)
{
    return {_mm_castpd_si128(a.v)};
}
inline V2d asDoubles(V4i a)
{
    return {_mm_castsi128_pd(a.v)};
}
inline V2d min(V2d a, V2d b)
{
    return {_mm_min_pd(a.v, b.v)};
}
inline V2d max(V2d a, V2d b)
{
    return {_mm_max_pd(a.v, b.v)};
}
// Lane 0 only, lane 1 from a.
inline V2d minLane0(V2d a, V2d b)
{
    return {_mm_min_sd(a.v, b.v)};
}
inline V2d maxLane0(V2d a, V2d b)
{
    return {_mm_max_sd(a.v, b.v)};
}
// Width conversions: float32 lanes 0 and 1 to float64 (exact), float64 to float32 lanes 0 and 1 (rounded by
// the MXCSR mode, lanes 2 and 3 zero); the Lane0 forms convert one element, the other lanes zero.
inline V2d toDoubles(V4f a)
{
    return {_mm_cvtps_pd(a.v)};
}
inline V2d toDoubleLane0(V4f a)
{
    return {_mm_cvtss_sd(_mm_setzero_pd(), a.v)};
}
// float64 lanes to int32 lanes 0 and 1 (lanes 2 and 3 zero), rounded by the MXCSR mode; out of range gives
// 0x80000000.
inline V4i roundToInts(V2d a)
{
    return {_mm_cvtpd_epi32(a.v)};
}
// Lane 0 to int32, rounded by the MXCSR mode; out of range or NaN gives INT32_MIN.
inline int32_t roundLane0ToInt(V2d a)
{
    return _mm_cvtsd_si32(a.v);
}
// int32 lanes 0 and 1 to float64 (exact).
inline V2d toDoubles(V4i a)
{
    return {_mm_cvtepi32_pd(a.v)};
}
inline V4f toFloats(V2d a)
{
    return {_mm_cvtpd_ps(a.v)};
}
inline V4f toFloatLane0(V2d a)
{
    return {_mm_cvtsd_ss(_mm_setzero_ps(), a.v)};
}
// (a0 b0) and (a1 b1).
inline V2d interleaveLo(V2d a, V2d b)
{
    return {_mm_unpacklo_pd(a.v, b.v)};
}
inline V2d interleaveHi(V2d a, V2d b)
{
    return {_mm_unpackhi_pd(a.v, b.v)};
}

// (l0 l1 l2 l3), lane 0 first.
inline V4f lanesOf(float l0, float l1, float l2, float l3)
{
    return {_mm_set_ps(l3, l2, l1, l0)};
}
// (l0 l1), lane 0 first.
inline V2d lanesOf(double l0, double l1)
{
    return {_mm_set_pd(l1, l0)};
}

#if defined(__AVX__)
// ---- 8 x float32 and 8 x int32 (class 5) ----------------------------------------------------------------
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
// Either lane NaN (quiet: no invalid flag).
inline V8f cmpUnordered(V8f a, V8f b)
{
    return {_mm256_cmp_ps(a.v, b.v, _CMP_UNORD_Q)};
}

// ---- 4 x float64 (class 5) ----------------------------------------------------------------------------
struct V4d
{
    __m256d v;

    static V4d loadu(const double* p) { return {_mm256_loadu_pd(p)}; }
    static V4d splatBits(uint64_t bits)
    {
        return {_mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<int64_t>(bits)))};
    }
    void storeu(double* p) const { _mm256_storeu_pd(p, v); }
};
inline V4d min(V4d a, V4d b)
{
    return {_mm256_min_pd(a.v, b.v)};
}
inline V4d max(V4d a, V4d b)
{
    return {_mm256_max_pd(a.v, b.v)};
}
// Four float32 lanes widened (exact); four float64 lanes narrowed (rounded by the MXCSR mode).
inline V4d toDoubles4(V4f a)
{
    return {_mm256_cvtps_pd(a.v)};
}
inline V4f toFloats(V4d a)
{
    return {_mm256_cvtpd_ps(a.v)};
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

// Clears the upper halves of the 256-bit registers; class-5 kernels call it before returning.
inline void clearUpper()
{
    _mm256_zeroupper();
}
#else
inline void clearUpper() {}
#endif
} // namespace vpk::VP_CLASS_NS

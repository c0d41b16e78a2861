// 2 x float64 (V2d), with its casts and conversions to and from the float32 and int32 lanes. Part of
// simd/vec.h; kernels include that.
#pragma once

#include "simd/v4i.h"

namespace vpk::VP_CLASS_NS
{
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
// (l0 l1), lane 0 first.
inline V2d lanesOf(double l0, double l1)
{
    return {_mm_set_pd(l1, l0)};
}
} // namespace vpk::VP_CLASS_NS

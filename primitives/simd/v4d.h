// 4 x float64 (V4d), class 5 only. Part of simd/vec.h; kernels include that.
#pragma once

#include "simd/v4f.h"

#if defined(__AVX__)
#include <immintrin.h>
#endif

namespace vpk::VP_CLASS_NS
{
#if defined(__AVX__)
struct V4d
{
    __m256d v;

    static V4d loadu(const double* p) { return {_mm256_loadu_pd(p)}; }
    static V4d broadcast(double x) { return {_mm256_set1_pd(x)}; }
    static V4d splatBits(uint64_t bits)
    {
        return {_mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<int64_t>(bits)))};
    }
    void storeu(double* p) const { _mm256_storeu_pd(p, v); }
};
// a stays the first operand (its NaN payload wins), as mulInOrder(V4f).
inline V4d mulInOrder(V4d a, V4d b)
{
    __m256d r;
    asm("vmulpd %2, %1, %0" : "=x"(r) : "x"(a.v), "x"(b.v));
    return {r};
}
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
#endif
} // namespace vpk::VP_CLASS_NS

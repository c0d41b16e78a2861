// Internal kernels of the elementary-function family, per class tag. Other families (the Kaiser window)
// and the tests call them directly; they are not part of vp.h.
#pragma once

#include <stdint.h>

#include "vp.h"

#define VPM_DECLARE_KERNELS_ALL(tag)                                                                         \
    VpStatus vpk_cvt_threshold_inplace_f32_##tag(float* data, int32_t n, float level, int32_t relation);     \
    void vpk_math_abs_f32_##tag(const float* src, float* dst, int32_t n);                                    \
    void vpk_cvt_real_imag_to_complex_f32_##tag(const float* re, const float* im, VpComplexF32* dst,         \
                                                uint32_t n);                                                 \
    void vpk_cvt_real_to_complex_f32_##tag(const float* re, VpComplexF32* dst, uint32_t n);                  \
    void vpk_cvt_imag_to_complex_f32_##tag(const float* im, VpComplexF32* dst, uint32_t n);                  \
    void vpk_cvt_phase_c32_##tag(const VpComplexF32* src, float* dst, int32_t n);                            \
    void vpk_math_exp_f32_##tag(const float* src, float* dst, int32_t n);                                    \
    int64_t vpk_math_ln_f32_##tag(const float* src, float* dst, int64_t n, void* scratch);                   \
    int64_t vpk_math_ln_inplace_f32_##tag(float* data, int64_t n, void* scratch);                            \
    void vpk_math_square_f32_##tag(const float* src, float* dst, int32_t n);                                 \
    void vpk_cvt_polar_to_complex_f32_##tag(const float* magnitude, const float* phase, VpComplexF32* dst,   \
                                            int32_t n);                                                      \
    void vpk_cvt_magnitude_c32_##tag(const VpComplexF32* src, float* dst, int32_t n);                        \
    int32_t vpk_math_sqrt_f32_##tag(const float* src, float* dst, int32_t n);                                \
    int32_t vpk_math_sqrt_inplace_f32_##tag(float* data, int32_t n);

// Classes 0 to 4 only: the clamp kernels with their checking layer, the conversion kernels and the
// float64 square root (class 5 runs its own loops and has no float64 root).
#define VPM_DECLARE_KERNELS_SSE(tag)                                                                         \
    void vpk_cvt_clamp_f32_##tag(const float* level, const float* src, float* dst, int32_t n, int32_t mode); \
    void vpk_cvt_clamp_inplace_f32_##tag(const float* level, float* data, int32_t n, int32_t mode);          \
    VpStatus vpk_cvt_threshold_f32_##tag(const float* src, float* dst, int32_t n, float level,               \
                                         int32_t relation);                                                  \
    void vpk_cvt_f32_to_f64_##tag(const float* src, double* dst, int32_t n);                                 \
    void vpk_cvt_f64_to_f32_##tag(const double* src, float* dst, int32_t n);                                 \
    int32_t vpk_math_sqrt_f64_##tag(const double* src, double* dst, int32_t n);                              \
    VpStatus vpk_math_sqrt_inplace_f64_##tag(double* data, int32_t n);

#ifdef __cplusplus
extern "C"
{
#endif
    VPM_DECLARE_KERNELS_ALL(sse2)
    VPM_DECLARE_KERNELS_ALL(ssse3)
    VPM_DECLARE_KERNELS_ALL(sse41)
    VPM_DECLARE_KERNELS_ALL(avx)
    VPM_DECLARE_KERNELS_SSE(sse2)
    VPM_DECLARE_KERNELS_SSE(ssse3)
    VPM_DECLARE_KERNELS_SSE(sse41)
    void vpk_math_square_block_f32_avx(const float* src, float* dst, int32_t n, int32_t streaming,
                                       int32_t prefetchDistance);
#ifdef __cplusplus
}
#endif

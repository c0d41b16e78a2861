// Internal kernels of the elementary-function family, per class tag. Other families (the Kaiser window)
// and the tests call them directly; they are not part of vp.h.
#pragma once

#include <stdint.h>

#include "vp.h"

extern "C"
{
    // Every class group: tags sse2 (classes 0-1), ssse3 (2-3), sse41 (4), avx (5); each signature is
    // written once, on the sse2 member.
    VpStatus vpk_cvt_threshold_inplace_f32_sse2(float* data, int32_t n, float level, int32_t relation);
    decltype(vpk_cvt_threshold_inplace_f32_sse2) vpk_cvt_threshold_inplace_f32_ssse3,
        vpk_cvt_threshold_inplace_f32_sse41, vpk_cvt_threshold_inplace_f32_avx;
    void vpk_math_abs_f32_sse2(const float* src, float* dst, int32_t n);
    decltype(vpk_math_abs_f32_sse2) vpk_math_abs_f32_ssse3, vpk_math_abs_f32_sse41, vpk_math_abs_f32_avx;
    void vpk_cvt_real_imag_to_complex_f32_sse2(const float* re, const float* im, VpComplexF32* dst,
                                               uint32_t n);
    decltype(vpk_cvt_real_imag_to_complex_f32_sse2) vpk_cvt_real_imag_to_complex_f32_ssse3,
        vpk_cvt_real_imag_to_complex_f32_sse41, vpk_cvt_real_imag_to_complex_f32_avx;
    void vpk_cvt_real_to_complex_f32_sse2(const float* re, VpComplexF32* dst, uint32_t n);
    decltype(vpk_cvt_real_to_complex_f32_sse2) vpk_cvt_real_to_complex_f32_ssse3,
        vpk_cvt_real_to_complex_f32_sse41, vpk_cvt_real_to_complex_f32_avx;
    void vpk_cvt_imag_to_complex_f32_sse2(const float* im, VpComplexF32* dst, uint32_t n);
    decltype(vpk_cvt_imag_to_complex_f32_sse2) vpk_cvt_imag_to_complex_f32_ssse3,
        vpk_cvt_imag_to_complex_f32_sse41, vpk_cvt_imag_to_complex_f32_avx;
    void vpk_cvt_phase_c32_sse2(const VpComplexF32* src, float* dst, int32_t n);
    decltype(vpk_cvt_phase_c32_sse2) vpk_cvt_phase_c32_ssse3, vpk_cvt_phase_c32_sse41, vpk_cvt_phase_c32_avx;
    void vpk_math_exp_f32_sse2(const float* src, float* dst, int32_t n);
    decltype(vpk_math_exp_f32_sse2) vpk_math_exp_f32_ssse3, vpk_math_exp_f32_sse41, vpk_math_exp_f32_avx;
    int64_t vpk_math_ln_f32_sse2(const float* src, float* dst, int64_t n, void* scratch);
    decltype(vpk_math_ln_f32_sse2) vpk_math_ln_f32_ssse3, vpk_math_ln_f32_sse41, vpk_math_ln_f32_avx;
    int64_t vpk_math_ln_inplace_f32_sse2(float* data, int64_t n, void* scratch);
    decltype(vpk_math_ln_inplace_f32_sse2) vpk_math_ln_inplace_f32_ssse3, vpk_math_ln_inplace_f32_sse41,
        vpk_math_ln_inplace_f32_avx;
    void vpk_math_square_f32_sse2(const float* src, float* dst, int32_t n);
    decltype(vpk_math_square_f32_sse2) vpk_math_square_f32_ssse3, vpk_math_square_f32_sse41,
        vpk_math_square_f32_avx;
    void vpk_cvt_polar_to_complex_f32_sse2(const float* magnitude, const float* phase, VpComplexF32* dst,
                                           int32_t n);
    decltype(vpk_cvt_polar_to_complex_f32_sse2) vpk_cvt_polar_to_complex_f32_ssse3,
        vpk_cvt_polar_to_complex_f32_sse41, vpk_cvt_polar_to_complex_f32_avx;
    void vpk_cvt_magnitude_c32_sse2(const VpComplexF32* src, float* dst, int32_t n);
    decltype(vpk_cvt_magnitude_c32_sse2) vpk_cvt_magnitude_c32_ssse3, vpk_cvt_magnitude_c32_sse41,
        vpk_cvt_magnitude_c32_avx;
    int32_t vpk_math_sqrt_f32_sse2(const float* src, float* dst, int32_t n);
    decltype(vpk_math_sqrt_f32_sse2) vpk_math_sqrt_f32_ssse3, vpk_math_sqrt_f32_sse41, vpk_math_sqrt_f32_avx;
    int32_t vpk_math_sqrt_inplace_f32_sse2(float* data, int32_t n);
    decltype(vpk_math_sqrt_inplace_f32_sse2) vpk_math_sqrt_inplace_f32_ssse3, vpk_math_sqrt_inplace_f32_sse41,
        vpk_math_sqrt_inplace_f32_avx;

    // Classes 0 to 4 only: the clamp kernels with their checking layer, the conversion kernels and the
    // float64 square root (class 5 runs its own loops and has no float64 root).
    void vpk_cvt_clamp_f32_sse2(const float* level, const float* src, float* dst, int32_t n, int32_t mode);
    decltype(vpk_cvt_clamp_f32_sse2) vpk_cvt_clamp_f32_ssse3, vpk_cvt_clamp_f32_sse41;
    void vpk_cvt_clamp_inplace_f32_sse2(const float* level, float* data, int32_t n, int32_t mode);
    decltype(vpk_cvt_clamp_inplace_f32_sse2) vpk_cvt_clamp_inplace_f32_ssse3, vpk_cvt_clamp_inplace_f32_sse41;
    VpStatus vpk_cvt_threshold_f32_sse2(const float* src, float* dst, int32_t n, float level,
                                        int32_t relation);
    decltype(vpk_cvt_threshold_f32_sse2) vpk_cvt_threshold_f32_ssse3, vpk_cvt_threshold_f32_sse41;
    void vpk_cvt_f32_to_f64_sse2(const float* src, double* dst, int32_t n);
    decltype(vpk_cvt_f32_to_f64_sse2) vpk_cvt_f32_to_f64_ssse3, vpk_cvt_f32_to_f64_sse41;
    void vpk_cvt_f64_to_f32_sse2(const double* src, float* dst, int32_t n);
    decltype(vpk_cvt_f64_to_f32_sse2) vpk_cvt_f64_to_f32_ssse3, vpk_cvt_f64_to_f32_sse41;
    int32_t vpk_math_sqrt_f64_sse2(const double* src, double* dst, int32_t n);
    decltype(vpk_math_sqrt_f64_sse2) vpk_math_sqrt_f64_ssse3, vpk_math_sqrt_f64_sse41;
    VpStatus vpk_math_sqrt_inplace_f64_sse2(double* data, int32_t n);
    decltype(vpk_math_sqrt_inplace_f64_sse2) vpk_math_sqrt_inplace_f64_ssse3, vpk_math_sqrt_inplace_f64_sse41;

    void vpk_math_square_block_f32_avx(const float* src, float* dst, int32_t n, int32_t streaming,
                                       int32_t prefetchDistance);
}

// Multiply-by-value kernels shared by the division by a constant and the IIR family:
// dst[i] = src[i] * value; 1 copies, 0 (either sign) zero-fills with +0. Source may equal destination.
#pragma once

#include "vp.h"

extern "C"
{
    VpStatus vpk_vec_mul_scalar_f32_sse2(const float* src, float value, float* dst, int32_t count);
    VpStatus vpk_vec_mul_scalar_f32_ssse3(const float* src, float value, float* dst, int32_t count);
    VpStatus vpk_vec_mul_scalar_f32_sse41(const float* src, float value, float* dst, int32_t count);
    VpStatus vpk_vec_mul_scalar_f32_avx(const float* src, float value, float* dst, int32_t count);

    // The element loop of classes 0 to 4 (count >= 1, no checks, no shortcuts).
    void vpk_vec_mul_scalar_body_f32_sse2(const float* src, float value, float* dst, int32_t count);
    void vpk_vec_mul_scalar_body_f64_sse2(const double* src, double value, double* dst, int32_t count);
    // Class 5's loops: 32-byte passes of 16 on an aligned destination.
    decltype(vpk_vec_mul_scalar_body_f32_sse2) vpk_vec_mul_scalar_body_f32_avx;
    decltype(vpk_vec_mul_scalar_body_f64_sse2) vpk_vec_mul_scalar_body_f64_avx;
}

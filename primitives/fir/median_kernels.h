// Internal kernels of the median filter and the single-bin DFT, one set per processor class. The public
// variants check their arguments; these check nothing unless noted.
#pragma once

#include <cstdint>

#include "vp.h"

extern "C"
{
    // Every class group: tags sse2 (classes 0-1), ssse3 (2-3), sse41 (4), avx (5); each signature is
    // written once, on the sse2 member.
    VpStatus vpk_median_filter_inplace_f32_sse2(float* data, int32_t n, int32_t m);
    decltype(vpk_median_filter_inplace_f32_sse2) vpk_median_filter_inplace_f32_ssse3,
        vpk_median_filter_inplace_f32_sse41, vpk_median_filter_inplace_f32_avx;
    VpStatus vpk_median_run_f32_sse2(float* data, int32_t n, int32_t m);
    decltype(vpk_median_run_f32_sse2) vpk_median_run_f32_ssse3, vpk_median_run_f32_sse41,
        vpk_median_run_f32_avx;
    void vpk_median_window3_f32_sse2(float* data, int32_t n);
    decltype(vpk_median_window3_f32_sse2) vpk_median_window3_f32_ssse3, vpk_median_window3_f32_sse41,
        vpk_median_window3_f32_avx;
    void vpk_median_window5_f32_sse2(float* data, int32_t n);
    decltype(vpk_median_window5_f32_sse2) vpk_median_window5_f32_ssse3, vpk_median_window5_f32_sse41,
        vpk_median_window5_f32_avx;
    void vpk_median_window7_f32_sse2(float* data, int32_t n);
    decltype(vpk_median_window7_f32_sse2) vpk_median_window7_f32_ssse3, vpk_median_window7_f32_sse41,
        vpk_median_window7_f32_avx;
    void vpk_median_window9_f32_sse2(float* data, int32_t n);
    decltype(vpk_median_window9_f32_sse2) vpk_median_window9_f32_ssse3, vpk_median_window9_f32_sse41,
        vpk_median_window9_f32_avx;

    // Window kernels for float64, int16 and uint8 samples, in place with replicated edges; n <= 2 leaves
    // the array unread. Nothing calls them yet; every class runs the same SSE2 code.
    void vpk_median_window3_f64_sse2(double* data, int32_t n);
    decltype(vpk_median_window3_f64_sse2) vpk_median_window3_f64_ssse3, vpk_median_window3_f64_sse41,
        vpk_median_window3_f64_avx;
    void vpk_median_window5_f64_sse2(double* data, int32_t n);
    decltype(vpk_median_window5_f64_sse2) vpk_median_window5_f64_ssse3, vpk_median_window5_f64_sse41,
        vpk_median_window5_f64_avx;
    void vpk_median_window7_f64_sse2(double* data, int32_t n);
    decltype(vpk_median_window7_f64_sse2) vpk_median_window7_f64_ssse3, vpk_median_window7_f64_sse41,
        vpk_median_window7_f64_avx;
    void vpk_median_window9_f64_sse2(double* data, int32_t n);
    decltype(vpk_median_window9_f64_sse2) vpk_median_window9_f64_ssse3, vpk_median_window9_f64_sse41,
        vpk_median_window9_f64_avx;
    void vpk_median_window3_s16_sse2(int16_t* data, int32_t n);
    decltype(vpk_median_window3_s16_sse2) vpk_median_window3_s16_ssse3, vpk_median_window3_s16_sse41,
        vpk_median_window3_s16_avx;
    void vpk_median_window5_s16_sse2(int16_t* data, int32_t n);
    decltype(vpk_median_window5_s16_sse2) vpk_median_window5_s16_ssse3, vpk_median_window5_s16_sse41,
        vpk_median_window5_s16_avx;
    void vpk_median_window7_s16_sse2(int16_t* data, int32_t n);
    decltype(vpk_median_window7_s16_sse2) vpk_median_window7_s16_ssse3, vpk_median_window7_s16_sse41,
        vpk_median_window7_s16_avx;
    void vpk_median_window9_s16_sse2(int16_t* data, int32_t n);
    decltype(vpk_median_window9_s16_sse2) vpk_median_window9_s16_ssse3, vpk_median_window9_s16_sse41,
        vpk_median_window9_s16_avx;
    void vpk_median_window3_u8_sse2(uint8_t* data, int32_t n);
    decltype(vpk_median_window3_u8_sse2) vpk_median_window3_u8_ssse3, vpk_median_window3_u8_sse41,
        vpk_median_window3_u8_avx;
    void vpk_median_window5_u8_sse2(uint8_t* data, int32_t n);
    decltype(vpk_median_window5_u8_sse2) vpk_median_window5_u8_ssse3, vpk_median_window5_u8_sse41,
        vpk_median_window5_u8_avx;
    void vpk_median_window7_u8_sse2(uint8_t* data, int32_t n);
    decltype(vpk_median_window7_u8_sse2) vpk_median_window7_u8_ssse3, vpk_median_window7_u8_sse41,
        vpk_median_window7_u8_avx;
    void vpk_median_window9_u8_sse2(uint8_t* data, int32_t n);
    decltype(vpk_median_window9_u8_sse2) vpk_median_window9_u8_ssse3, vpk_median_window9_u8_sse41,
        vpk_median_window9_u8_avx;

    // Ascending exchange sort of count values in place (classes 0-1 and 4 share the first).
    void vpk_median_sort_f32_sse2(float* values, int32_t count);
    void vpk_median_sort_f32_ssse3(float* values, int32_t count);
    void vpk_median_sort_f32_avx(float* values, int32_t count);

    // count floats from the library allocator; null for count <= 0 or when the heap refuses.
    float* vpk_median_alloc_f32_sse2(int32_t count);
    float* vpk_median_alloc_f32_ssse3(int32_t count);

    // One DFT bin of len > 0 samples at relative frequency f, written to *dst.
    void vpk_goertzel_f32_sse2(const float* src, int32_t len, VpComplexF32* dst, float f);
    void vpk_goertzel_f32_ssse3(const float* src, int32_t len, VpComplexF32* dst, float f);
    void vpk_goertzel_f32_movbe(const float* src, int32_t len, VpComplexF32* dst, float f);
    void vpk_goertzel_f32_sse41(const float* src, int32_t len, VpComplexF32* dst, float f);
    void vpk_goertzel_f32_avx(const float* src, int32_t len, VpComplexF32* dst, float f);
}

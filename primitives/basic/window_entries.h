// Internal kernels of the window family, per class tag. The variants compute the start values and call
// these; they are not part of vp.h.
#pragma once

#include <cstdint>

#include "vp.h"

extern "C"
{
    void vpk_win_hamming_f32_sse2(const float* srcFront, const float* srcBack, float* dstFront,
                                  float* dstBack, int32_t n, const double* z, const double* a,
                                  const double* b);
    decltype(vpk_win_hamming_f32_sse2) vpk_win_hamming_f32_ssse3, vpk_win_hamming_f32_sse41,
        vpk_win_hamming_f32_avx;
    void vpk_win_hann_f32_sse2(const float* srcFront, const float* srcBack, float* dstFront, float* dstBack,
                               int32_t n, const double* z, const double* a, const double* b);
    decltype(vpk_win_hann_f32_sse2) vpk_win_hann_f32_ssse3, vpk_win_hann_f32_sse41, vpk_win_hann_f32_avx;
    void vpk_win_blackman_f32_sse2(float* front, float* back, const float* alpha, int32_t half,
                                   const double* a, const double* b);
    decltype(vpk_win_blackman_f32_sse2) vpk_win_blackman_f32_ssse3, vpk_win_blackman_f32_sse41,
        vpk_win_blackman_f32_avx;

    // Classes 0-4; class 5 has kernels of its own shape.
    void vpk_win_bartlett_f32_sse2(float* front, float* back, int32_t half, const float* s);
    decltype(vpk_win_bartlett_f32_sse2) vpk_win_bartlett_f32_ssse3, vpk_win_bartlett_f32_sse41;
    void vpk_win_kaiser_f32_sse2(const float* srcFront, const float* srcBack, float* dstFront, float* dstBack,
                                 int32_t n, const float* alpha, const float* g);
    decltype(vpk_win_kaiser_f32_sse2) vpk_win_kaiser_f32_ssse3, vpk_win_kaiser_f32_sse41;
    // Kernels no public operation reaches: complex float32 windows ((re, im) pairs, both parts take the
    // element's weight) and windows from a source into a destination (the same array in place). Back
    // pointers address the last element. The middle of odd N: copied by the kernels given N, untouched by
    // those given half = N/2.
    void vpk_win_hamming_c32_sse2(const VpComplexF32* srcFront, const VpComplexF32* srcBack,
                                  VpComplexF32* dstFront, VpComplexF32* dstBack, int32_t n, const double* a,
                                  const double* b);
    decltype(vpk_win_hamming_c32_sse2) vpk_win_hamming_c32_ssse3, vpk_win_hamming_c32_sse41,
        vpk_win_hamming_c32_avx, vpk_win_hann_c32_sse2, vpk_win_hann_c32_ssse3, vpk_win_hann_c32_sse41,
        vpk_win_hann_c32_avx;
    void vpk_win_blackman_srcdst_f32_sse2(const float* srcFront, const float* srcBack, float* dstFront,
                                          float* dstBack, const float* alpha, int32_t half, const double* a,
                                          const double* b);
    decltype(vpk_win_blackman_srcdst_f32_sse2) vpk_win_blackman_srcdst_f32_ssse3,
        vpk_win_blackman_srcdst_f32_sse41, vpk_win_blackman_srcdst_f32_avx;
    void vpk_win_blackman_c32_sse2(VpComplexF32* front, VpComplexF32* back, const float* alpha, int32_t half,
                                   const double* a, const double* b);
    decltype(vpk_win_blackman_c32_sse2) vpk_win_blackman_c32_ssse3, vpk_win_blackman_c32_sse41,
        vpk_win_blackman_c32_avx;
    void vpk_win_blackman_srcdst_c32_sse2(const VpComplexF32* srcFront, const VpComplexF32* srcBack,
                                          VpComplexF32* dstFront, VpComplexF32* dstBack, const float* alpha,
                                          int32_t half, const double* a, const double* b);
    decltype(vpk_win_blackman_srcdst_c32_sse2) vpk_win_blackman_srcdst_c32_ssse3,
        vpk_win_blackman_srcdst_c32_sse41, vpk_win_blackman_srcdst_c32_avx;
    // Classes 0-4 only.
    void vpk_win_bartlett_srcdst_f32_sse2(const float* srcFront, const float* srcBack, float* dstFront,
                                          float* dstBack, int32_t n, const float* s);
    decltype(vpk_win_bartlett_srcdst_f32_sse2) vpk_win_bartlett_srcdst_f32_ssse3,
        vpk_win_bartlett_srcdst_f32_sse41;
    void vpk_win_bartlett_c32_sse2(VpComplexF32* front, VpComplexF32* back, int32_t half, const float* s);
    decltype(vpk_win_bartlett_c32_sse2) vpk_win_bartlett_c32_ssse3, vpk_win_bartlett_c32_sse41;
    void vpk_win_bartlett_srcdst_c32_sse2(const VpComplexF32* srcFront, const VpComplexF32* srcBack,
                                          VpComplexF32* dstFront, VpComplexF32* dstBack, int32_t n,
                                          const float* s);
    decltype(vpk_win_bartlett_srcdst_c32_sse2) vpk_win_bartlett_srcdst_c32_ssse3,
        vpk_win_bartlett_srcdst_c32_sse41;
    // Complex Kaiser kernel of classes 0-4 (no public operation reaches it): N >= 2, back = the last element.
    void vpk_win_kaiser_c32_sse2(const VpComplexF32* srcFront, const VpComplexF32* srcBack,
                                 VpComplexF32* dstFront, VpComplexF32* dstBack, int32_t n, const float* alpha,
                                 const float* g);
    decltype(vpk_win_kaiser_c32_sse2) vpk_win_kaiser_c32_ssse3, vpk_win_kaiser_c32_sse41;
    void vpk_win_bartlett_f32_avx(float* p, int32_t n);
    void vpk_win_kaiser_f32_avx(const float* srcFront, const float* srcBack, float* dstFront, float* dstBack,
                                int32_t n, float alpha, float g);
}

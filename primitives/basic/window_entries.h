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
    void vpk_win_bartlett_f32_avx(float* p, int32_t n);
    void vpk_win_kaiser_f32_avx(const float* srcFront, const float* srcBack, float* dstFront, float* dstBack,
                                int32_t n, float alpha, float g);
}

// Internal kernels of the window family, per class tag. The variants compute the start values and call
// these; they are not part of vp.h.
#pragma once

#include <stdint.h>

#include "vp.h"

#define VPW_DECLARE_WINDOW_KERNELS(tag)                                                                      \
    void vpk_win_hamming_f32_##tag(const float* srcFront, const float* srcBack, float* dstFront,             \
                                   float* dstBack, int32_t n, const double* z, const double* a,              \
                                   const double* b);                                                         \
    void vpk_win_hann_f32_##tag(const float* srcFront, const float* srcBack, float* dstFront,                \
                                float* dstBack, int32_t n, const double* z, const double* a,                 \
                                const double* b);                                                            \
    void vpk_win_blackman_f32_##tag(float* front, float* back, const float* alpha, int32_t half,             \
                                    const double* a, const double* b);

#define VPW_DECLARE_SSE_WINDOW_KERNELS(tag)                                                                  \
    void vpk_win_bartlett_f32_##tag(float* front, float* back, int32_t half, const float* s);                \
    void vpk_win_kaiser_f32_##tag(const float* srcFront, const float* srcBack, float* dstFront,              \
                                  float* dstBack, int32_t n, const float* alpha, const float* g);

#ifdef __cplusplus
extern "C"
{
#endif
    VPW_DECLARE_WINDOW_KERNELS(sse2)
    VPW_DECLARE_WINDOW_KERNELS(ssse3)
    VPW_DECLARE_WINDOW_KERNELS(sse41)
    VPW_DECLARE_WINDOW_KERNELS(avx)
    VPW_DECLARE_SSE_WINDOW_KERNELS(sse2)
    VPW_DECLARE_SSE_WINDOW_KERNELS(ssse3)
    VPW_DECLARE_SSE_WINDOW_KERNELS(sse41)
    void vpk_win_bartlett_f32_avx(float* p, int32_t n);
    void vpk_win_kaiser_f32_avx(const float* srcFront, const float* srcBack, float* dstFront, float* dstBack,
                                int32_t n, float alpha, float g);
#ifdef __cplusplus
}
#endif

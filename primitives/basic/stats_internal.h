// Kernels behind the norm, sum, maximum, tone, random and resampling variants. Internal: not part of vp.h.
// Each class compiles the same kernel code under its own tag; the class-5 sum kernels are a design of their
// own.
#pragma once

#include <cstdint>

#include "vp.h"

#define VPK_STATS_KERNELS(tag)                                                                               \
    void vpk_stat_sum_squares_f32_##tag(const float* src, uint32_t count, float* sum);                       \
    float vpk_stat_sum_f32_##tag(const float* src, int32_t count, int32_t hint);                             \
    void vpk_stat_sum_blocked_f32_##tag(const float* src, int32_t count, double* total);                     \
    void vpk_stat_sum_f64acc_f32_##tag(const float* src, int32_t count, double* total);                      \
    void vpk_stat_max_f32_##tag(const float* src, int32_t count, float* result);                             \
    void vpk_gen_tone_f32_##tag(float* dst, int32_t count, const float* b);                                  \
    void vpk_gen_random_uniform_f32_##tag(float* dst, int32_t len, float low, float high, int32_t* seed);    \
    void vpk_rs_upsample_f32_##tag(const float* src, int64_t count, float* dst, int64_t clearCount,          \
                                   int64_t strideBytes, int64_t phase);                                      \
    void vpk_rs_upsample2_f32_##tag(const float* src, int64_t count, float* dst, int32_t phase);             \
    void vpk_rs_downsample_f32_##tag(const float* src, int32_t count, float* dst, int32_t* outLen,           \
                                     int32_t factor, int32_t* phase);                                        \
    void vpk_rs_downsample2_f32_##tag(const float* src, int32_t count, float* dst, int32_t* outLen,          \
                                      int32_t* phase);

// The block step of the classes 0-4 sum: sums count elements from *src (count may be 0), writes the two
// float32 partial sums and advances *src past what it read.
#define VPK_SUM_BLOCK_KERNEL(tag)                                                                            \
    void vpk_stat_sum_block_f32_##tag(const float** src, int32_t count, float partial[2]);

extern "C"
{
    VPK_STATS_KERNELS(sse2)
    VPK_STATS_KERNELS(ssse3)
    VPK_STATS_KERNELS(sse41)
    VPK_STATS_KERNELS(avx)
    VPK_SUM_BLOCK_KERNEL(sse2)
    VPK_SUM_BLOCK_KERNEL(ssse3)
    VPK_SUM_BLOCK_KERNEL(sse41)
}

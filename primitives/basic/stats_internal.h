// Kernels behind the norm, sum, maximum, tone, random and resampling variants. Internal: not part of vp.h.
#pragma once

#include <cstdint>

#include "vp.h"

// Every class, classes 0-4 from the same code; the class-5 sum kernels are a design of their own.
extern "C"
{
    void vpk_stat_sum_squares_f32_sse2(const float* src, uint32_t count, float* sum);
    decltype(vpk_stat_sum_squares_f32_sse2) vpk_stat_sum_squares_f32_ssse3, vpk_stat_sum_squares_f32_sse41,
        vpk_stat_sum_squares_f32_avx;
    float vpk_stat_sum_f32_sse2(const float* src, int32_t count, int32_t hint);
    decltype(vpk_stat_sum_f32_sse2) vpk_stat_sum_f32_ssse3, vpk_stat_sum_f32_sse41, vpk_stat_sum_f32_avx;
    void vpk_stat_sum_blocked_f32_sse2(const float* src, int32_t count, double* total);
    decltype(vpk_stat_sum_blocked_f32_sse2) vpk_stat_sum_blocked_f32_ssse3, vpk_stat_sum_blocked_f32_sse41,
        vpk_stat_sum_blocked_f32_avx;
    void vpk_stat_sum_f64acc_f32_sse2(const float* src, int32_t count, double* total);
    decltype(vpk_stat_sum_f64acc_f32_sse2) vpk_stat_sum_f64acc_f32_ssse3, vpk_stat_sum_f64acc_f32_sse41,
        vpk_stat_sum_f64acc_f32_avx;
    void vpk_stat_max_f32_sse2(const float* src, int32_t count, float* result);
    decltype(vpk_stat_max_f32_sse2) vpk_stat_max_f32_ssse3, vpk_stat_max_f32_sse41, vpk_stat_max_f32_avx;
    void vpk_gen_tone_f32_sse2(float* dst, int32_t count, const float* b);
    decltype(vpk_gen_tone_f32_sse2) vpk_gen_tone_f32_ssse3, vpk_gen_tone_f32_sse41, vpk_gen_tone_f32_avx;
    void vpk_gen_random_uniform_f32_sse2(float* dst, int32_t len, float low, float high, int32_t* seed);
    decltype(vpk_gen_random_uniform_f32_sse2) vpk_gen_random_uniform_f32_ssse3,
        vpk_gen_random_uniform_f32_sse41, vpk_gen_random_uniform_f32_avx;
    void vpk_rs_upsample_f32_sse2(const float* src, int64_t count, float* dst, int64_t clearCount,
                                  int64_t strideBytes, int64_t phase);
    decltype(vpk_rs_upsample_f32_sse2) vpk_rs_upsample_f32_ssse3, vpk_rs_upsample_f32_sse41,
        vpk_rs_upsample_f32_avx;
    void vpk_rs_upsample2_f32_sse2(const float* src, int64_t count, float* dst, int32_t phase);
    decltype(vpk_rs_upsample2_f32_sse2) vpk_rs_upsample2_f32_ssse3, vpk_rs_upsample2_f32_sse41,
        vpk_rs_upsample2_f32_avx;
    void vpk_rs_downsample_f32_sse2(const float* src, int32_t count, float* dst, int32_t* outLen,
                                    int32_t factor, int32_t* phase);
    decltype(vpk_rs_downsample_f32_sse2) vpk_rs_downsample_f32_ssse3, vpk_rs_downsample_f32_sse41,
        vpk_rs_downsample_f32_avx;
    void vpk_rs_downsample2_f32_sse2(const float* src, int32_t count, float* dst, int32_t* outLen,
                                     int32_t* phase);
    decltype(vpk_rs_downsample2_f32_sse2) vpk_rs_downsample2_f32_ssse3, vpk_rs_downsample2_f32_sse41,
        vpk_rs_downsample2_f32_avx;

    // The block step of the classes 0-4 sum: sums count elements from *src (count may be 0), writes the two
    // float32 partial sums and advances *src past what it read.
    void vpk_stat_sum_block_f32_sse2(const float** src, int32_t count, float partial[2]);
    decltype(vpk_stat_sum_block_f32_sse2) vpk_stat_sum_block_f32_ssse3, vpk_stat_sum_block_f32_sse41;
}

// Magnitude and difference statistics beside the sum of squares, every class (the same code); no public
// operation reaches them. Counts are at least 1 and nothing is checked; differences are a[i] - b[i].
// int16: exact (the magnitude sum modulo 2^32, the others in 64 bits).
extern "C"
{
    void vpk_stat_max_abs_s16_sse2(const int16_t* x, uint32_t count, int32_t* result);
    decltype(vpk_stat_max_abs_s16_sse2) vpk_stat_max_abs_s16_ssse3, vpk_stat_max_abs_s16_sse41,
        vpk_stat_max_abs_s16_avx, vpk_stat_sum_abs_s16_sse2, vpk_stat_sum_abs_s16_ssse3,
        vpk_stat_sum_abs_s16_sse41, vpk_stat_sum_abs_s16_avx;
    void vpk_stat_sum_squares_s16_sse2(const int16_t* x, uint32_t count, int64_t* result);
    decltype(vpk_stat_sum_squares_s16_sse2) vpk_stat_sum_squares_s16_ssse3, vpk_stat_sum_squares_s16_sse41,
        vpk_stat_sum_squares_s16_avx;
    void vpk_stat_max_abs_diff_s16_sse2(const int16_t* a, const int16_t* b, uint32_t count, int64_t* result);
    decltype(vpk_stat_max_abs_diff_s16_sse2) vpk_stat_max_abs_diff_s16_ssse3, vpk_stat_max_abs_diff_s16_sse41,
        vpk_stat_max_abs_diff_s16_avx, vpk_stat_sum_abs_diff_s16_sse2, vpk_stat_sum_abs_diff_s16_ssse3,
        vpk_stat_sum_abs_diff_s16_sse41, vpk_stat_sum_abs_diff_s16_avx, vpk_stat_sum_squares_diff_s16_sse2,
        vpk_stat_sum_squares_diff_s16_ssse3, vpk_stat_sum_squares_diff_s16_sse41,
        vpk_stat_sum_squares_diff_s16_avx;
    decltype(vpk_stat_sum_squares_f32_sse2) vpk_stat_max_abs_f32_sse2, vpk_stat_max_abs_f32_ssse3,
        vpk_stat_max_abs_f32_sse41, vpk_stat_max_abs_f32_avx, vpk_stat_sum_abs_f32_sse2,
        vpk_stat_sum_abs_f32_ssse3, vpk_stat_sum_abs_f32_sse41, vpk_stat_sum_abs_f32_avx;
    void vpk_stat_max_abs_diff_f32_sse2(const float* a, const float* b, uint32_t count, float* result);
    decltype(vpk_stat_max_abs_diff_f32_sse2) vpk_stat_max_abs_diff_f32_ssse3, vpk_stat_max_abs_diff_f32_sse41,
        vpk_stat_max_abs_diff_f32_avx, vpk_stat_sum_abs_diff_f32_sse2, vpk_stat_sum_abs_diff_f32_ssse3,
        vpk_stat_sum_abs_diff_f32_sse41, vpk_stat_sum_abs_diff_f32_avx, vpk_stat_sum_squares_diff_f32_sse2,
        vpk_stat_sum_squares_diff_f32_ssse3, vpk_stat_sum_squares_diff_f32_sse41,
        vpk_stat_sum_squares_diff_f32_avx;
    void vpk_stat_max_abs_f64_sse2(const double* x, uint32_t count, double* result);
    decltype(vpk_stat_max_abs_f64_sse2) vpk_stat_max_abs_f64_ssse3, vpk_stat_max_abs_f64_sse41,
        vpk_stat_max_abs_f64_avx, vpk_stat_sum_abs_f64_sse2, vpk_stat_sum_abs_f64_ssse3,
        vpk_stat_sum_abs_f64_sse41, vpk_stat_sum_abs_f64_avx, vpk_stat_sum_squares_f64_sse2,
        vpk_stat_sum_squares_f64_ssse3, vpk_stat_sum_squares_f64_sse41, vpk_stat_sum_squares_f64_avx;
    void vpk_stat_max_abs_diff_f64_sse2(const double* a, const double* b, uint32_t count, double* result);
    decltype(vpk_stat_max_abs_diff_f64_sse2) vpk_stat_max_abs_diff_f64_ssse3, vpk_stat_max_abs_diff_f64_sse41,
        vpk_stat_max_abs_diff_f64_avx, vpk_stat_sum_abs_diff_f64_sse2, vpk_stat_sum_abs_diff_f64_ssse3,
        vpk_stat_sum_abs_diff_f64_sse41, vpk_stat_sum_abs_diff_f64_avx, vpk_stat_sum_squares_diff_f64_sse2,
        vpk_stat_sum_squares_diff_f64_ssse3, vpk_stat_sum_squares_diff_f64_sse41,
        vpk_stat_sum_squares_diff_f64_avx;
}

// Sums of further element types, classes 0 to 4 (class 5 has none); no public operation reaches them.
// Complex arrays are (re, im) pairs; counts count complex values; two totals are {re, im}. The integer sums
// are exact; the scale kernels turn a total into int32 (times 2^-scale, clamped, rounded by the MXCSR).
extern "C"
{
    void vpk_stat_sum_f64_sse2(const double* src, int32_t count, double* total);
    decltype(vpk_stat_sum_f64_sse2) vpk_stat_sum_f64_ssse3, vpk_stat_sum_f64_sse41;
    void vpk_stat_sum_s16_sse2(const int16_t* src, double* total, int32_t count);
    decltype(vpk_stat_sum_s16_sse2) vpk_stat_sum_s16_ssse3, vpk_stat_sum_s16_sse41;
    int32_t vpk_stat_sum_scale_s32_sse2(const double* sum, int32_t scale);
    decltype(vpk_stat_sum_scale_s32_sse2) vpk_stat_sum_scale_s32_ssse3, vpk_stat_sum_scale_s32_sse41;
    void vpk_stat_sum_cs16_sse2(const int16_t* src, double totals[2], int32_t count);
    decltype(vpk_stat_sum_cs16_sse2) vpk_stat_sum_cs16_ssse3, vpk_stat_sum_cs16_sse41;
    void vpk_stat_sum_scale_cs32_sse2(const double sums[2], int32_t results[2], int32_t scale);
    decltype(vpk_stat_sum_scale_cs32_sse2) vpk_stat_sum_scale_cs32_ssse3, vpk_stat_sum_scale_cs32_sse41;
    void vpk_stat_sum_blocked_c32_sse2(const VpComplexF32* src, int32_t count, double totals[2]);
    decltype(vpk_stat_sum_blocked_c32_sse2) vpk_stat_sum_blocked_c32_ssse3, vpk_stat_sum_blocked_c32_sse41;
    void vpk_stat_sum_c64_sse2(const double* src, int32_t count, double totals[2]);
    decltype(vpk_stat_sum_c64_sse2) vpk_stat_sum_c64_ssse3, vpk_stat_sum_c64_sse41;
    void vpk_stat_sum_f64acc_c32_sse2(const VpComplexF32* src, int32_t count, double totals[2]);
    decltype(vpk_stat_sum_f64acc_c32_sse2) vpk_stat_sum_f64acc_c32_ssse3, vpk_stat_sum_f64acc_c32_sse41;
}

// Maxima of float64 and int16 arrays, every class (the same code); no public operation reaches them. The
// float64 maximum keeps the float32 rule: the running value stays only when strictly greater.
extern "C"
{
    void vpk_stat_max_f64_sse2(const double* src, int32_t count, double* result);
    decltype(vpk_stat_max_f64_sse2) vpk_stat_max_f64_ssse3, vpk_stat_max_f64_sse41, vpk_stat_max_f64_avx;
    void vpk_stat_max_s16_sse2(const int16_t* src, int32_t count, int16_t* result);
    decltype(vpk_stat_max_s16_sse2) vpk_stat_max_s16_ssse3, vpk_stat_max_s16_sse41, vpk_stat_max_s16_avx;
}

// Tone recurrences for further output types, every class (the same code); no public operation reaches
// them. int16: the float32 recurrence y[n] = b y[n-8] - y[n-16] continued from 16 seeds (the first output
// follows the seeds), each output rounded by the MXCSR and saturated. float64: y[n] = b y[n-4] - y[n-8]
// over the count samples from dst on, reading the 8 values before dst.
extern "C"
{
    void vpk_gen_tone_s16_sse2(const float* seeds, int16_t* dst, int32_t count, const float* b);
    decltype(vpk_gen_tone_s16_sse2) vpk_gen_tone_s16_ssse3, vpk_gen_tone_s16_sse41, vpk_gen_tone_s16_avx;
    void vpk_gen_tone_f64_sse2(double* dst, int32_t count, const double* b);
    decltype(vpk_gen_tone_f64_sse2) vpk_gen_tone_f64_ssse3, vpk_gen_tone_f64_sse41, vpk_gen_tone_f64_avx;
}

// Up- and down-sampling of further element sizes, every class (the same code); no public operation reaches
// them. Elements move bit for bit: "f64" kernels take any 8-byte element (float64, complex float32), "c64"
// kernels 16-byte complex float64 values (counts count elements). The general 8-byte up-sampling clears
// each group of factor outputs before placing its sample (stride and phase in bytes); the others follow the
// float32 kernels' arguments.
extern "C"
{
    void vpk_rs_upsample_f64_sse2(const double* src, int64_t count, double* dst, int64_t strideBytes,
                                  int64_t phaseBytes);
    decltype(vpk_rs_upsample_f64_sse2) vpk_rs_upsample_f64_ssse3, vpk_rs_upsample_f64_sse41,
        vpk_rs_upsample_f64_avx;
    void vpk_rs_upsample2_f64_sse2(const double* src, int64_t count, double* dst, int32_t phase);
    decltype(vpk_rs_upsample2_f64_sse2) vpk_rs_upsample2_f64_ssse3, vpk_rs_upsample2_f64_sse41,
        vpk_rs_upsample2_f64_avx;
    void vpk_rs_upsample2_c64_sse2(const double* src, int64_t count, double* dst, int32_t phase);
    decltype(vpk_rs_upsample2_c64_sse2) vpk_rs_upsample2_c64_ssse3, vpk_rs_upsample2_c64_sse41,
        vpk_rs_upsample2_c64_avx;
    void vpk_rs_upsample_s16_sse2(const int16_t* src, int64_t count, int16_t* dst, int64_t clearCount,
                                  int64_t strideBytes, int64_t phase);
    decltype(vpk_rs_upsample_s16_sse2) vpk_rs_upsample_s16_ssse3, vpk_rs_upsample_s16_sse41,
        vpk_rs_upsample_s16_avx;
    void vpk_rs_upsample2_s16_sse2(const int16_t* src, int64_t count, int16_t* dst, int32_t phase);
    decltype(vpk_rs_upsample2_s16_sse2) vpk_rs_upsample2_s16_ssse3, vpk_rs_upsample2_s16_sse41,
        vpk_rs_upsample2_s16_avx;
    void vpk_rs_downsample_c64_sse2(const double* src, int32_t count, double* dst, int32_t* outLen,
                                    int32_t factor, int32_t* phase);
    decltype(vpk_rs_downsample_c64_sse2) vpk_rs_downsample_c64_ssse3, vpk_rs_downsample_c64_sse41,
        vpk_rs_downsample_c64_avx;
    void vpk_rs_downsample2_c64_sse2(const double* src, int32_t count, double* dst, int32_t* outLen,
                                     int32_t* phase);
    decltype(vpk_rs_downsample2_c64_sse2) vpk_rs_downsample2_c64_ssse3, vpk_rs_downsample2_c64_sse41,
        vpk_rs_downsample2_c64_avx;
    void vpk_rs_downsample_f64_sse2(const double* src, int32_t count, double* dst, int32_t* outLen,
                                    int32_t factor, int32_t* phase);
    decltype(vpk_rs_downsample_f64_sse2) vpk_rs_downsample_f64_ssse3, vpk_rs_downsample_f64_sse41,
        vpk_rs_downsample_f64_avx;
    void vpk_rs_downsample2_f64_sse2(const double* src, int32_t count, double* dst, int32_t* outLen,
                                     int32_t* phase);
    decltype(vpk_rs_downsample2_f64_sse2) vpk_rs_downsample2_f64_ssse3, vpk_rs_downsample2_f64_sse41,
        vpk_rs_downsample2_f64_avx;
    void vpk_rs_downsample_s16_sse2(const int16_t* src, int32_t count, int16_t* dst, int32_t* outLen,
                                    int32_t factor, int32_t* phase);
    decltype(vpk_rs_downsample_s16_sse2) vpk_rs_downsample_s16_ssse3, vpk_rs_downsample_s16_sse41,
        vpk_rs_downsample_s16_avx;
    void vpk_rs_downsample2_s16_sse2(const int16_t* src, int32_t count, int16_t* dst, int32_t* outLen,
                                     int32_t* phase);
    decltype(vpk_rs_downsample2_s16_sse2) vpk_rs_downsample2_s16_ssse3, vpk_rs_downsample2_s16_sse41,
        vpk_rs_downsample2_s16_avx;
}

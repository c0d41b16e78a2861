// The FFT kernel sets of processor classes 4 (four-lane vectors) and 5 (eight-lane vectors): the
// declarations of their large-order tables, the builders that lay out their spec tables and their kernels
// (their order plans are in fft_plans.h). Internal: not part of vp.h.
#pragma once

#include <cstdint>

#include "fft/fft_kernels.h"

extern "C"
{
    // Class 2 and class 4 mixed-radix twiddles (order n >= 4; below, nothing is written).
    float* vpk_fft_mixed_radix_twiddles_ssse3(int32_t n, const float* sine, int32_t sineOrder, float* dst);

    decltype(vpk_fft_sine_table_sse2) vpk_fft_sine_table_sse41, vpk_fft_sine_table_avx;
    decltype(vpk_fft_real_forward_twiddles_sse2) vpk_fft_real_forward_twiddles_sse41,
        vpk_fft_real_forward_twiddles_avx;
    decltype(vpk_fft_real_inverse_twiddles_sse2) vpk_fft_real_inverse_twiddles_sse41,
        vpk_fft_real_inverse_twiddles_avx;
    decltype(vpk_fft_large_sizes_sse2) vpk_fft_large_sizes_sse41, vpk_fft_large_sizes_avx;
    decltype(vpk_fft_large_sizes_step_sse2) vpk_fft_large_sizes_step_sse41, vpk_fft_large_sizes_step_avx;
    decltype(vpk_fft_large_init_sse2) vpk_fft_large_init_sse41, vpk_fft_large_init_avx;
    decltype(vpk_fft_large_twiddles_sse2) vpk_fft_large_twiddles_sse41, vpk_fft_large_twiddles_avx;

    float* vpk_fft_mixed_radix_twiddles_avx(int32_t n, const float* sine, int32_t sineOrder, float* dst);

    // Mixed-radix kernels. Full: natural-order input, the bit reversal folded into the first stage; work
    // holds n values (aligned to the class's vector size) and is used when src == dst or dst is not aligned
    // to a vector. Permuted: bit-reversed input, transformed in place; naturalOrder 1 gives interleaved
    // pairs, anything else the split layout of the class's lane count. Neither scales (class 4's full kernels
    // have scaled forms, below). The four-lane form (class 4, and any class that shares its plan and table)
    // is fft_mixed_four.h; class 5 eight lanes.
    decltype(vpk_fft_mixed_radix_forward_c32_sse2) vpk_fft_mixed_radix_forward_c32_sse41,
        vpk_fft_mixed_radix_forward_c32_avx;
    decltype(vpk_fft_mixed_radix_inverse_c32_sse2) vpk_fft_mixed_radix_inverse_c32_sse41,
        vpk_fft_mixed_radix_inverse_c32_avx;
    // Class 4's full kernels with every output multiplied by factor as the last stage stores it.
    void vpk_fft_mixed_radix_forward_scaled_c32_sse41(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                                      const float* twiddles, const int32_t* bitrev,
                                                      void* work, float factor);
    decltype(vpk_fft_mixed_radix_forward_scaled_c32_sse41) vpk_fft_mixed_radix_inverse_scaled_c32_sse41;
    decltype(vpk_fft_mixed_radix_forward_permuted_c32_sse2) vpk_fft_mixed_radix_forward_permuted_c32_sse41,
        vpk_fft_mixed_radix_forward_permuted_c32_avx;
    decltype(vpk_fft_mixed_radix_inverse_permuted_c32_sse2) vpk_fft_mixed_radix_inverse_permuted_c32_sse41,
        vpk_fft_mixed_radix_inverse_permuted_c32_avx;

    // Unrolled kernels (complex: interleaved values; real: samples and the packed half spectrum; any float
    // alignment, in place or not), with the signatures of the baseline kernels.
    decltype(vpk_fft_complex_forward_order2_c32_sse2) vpk_fft_complex_forward_order2_c32_sse41,
        vpk_fft_complex_forward_order2_c32_avx;
    decltype(vpk_fft_complex_forward_order2_scaled_c32_sse2) vpk_fft_complex_forward_order2_scaled_c32_sse41,
        vpk_fft_complex_forward_order2_scaled_c32_avx;
    decltype(vpk_fft_complex_inverse_order2_c32_sse2) vpk_fft_complex_inverse_order2_c32_sse41,
        vpk_fft_complex_inverse_order2_c32_avx;
    decltype(vpk_fft_complex_inverse_order2_scaled_c32_sse2) vpk_fft_complex_inverse_order2_scaled_c32_sse41,
        vpk_fft_complex_inverse_order2_scaled_c32_avx;
    decltype(vpk_fft_complex_forward_order3_c32_sse2) vpk_fft_complex_forward_order3_c32_sse41,
        vpk_fft_complex_forward_order3_c32_avx;
    decltype(vpk_fft_complex_forward_order3_scaled_c32_sse2) vpk_fft_complex_forward_order3_scaled_c32_sse41,
        vpk_fft_complex_forward_order3_scaled_c32_avx;
    decltype(vpk_fft_complex_inverse_order3_c32_sse2) vpk_fft_complex_inverse_order3_c32_sse41,
        vpk_fft_complex_inverse_order3_c32_avx;
    decltype(vpk_fft_complex_inverse_order3_scaled_c32_sse2) vpk_fft_complex_inverse_order3_scaled_c32_sse41,
        vpk_fft_complex_inverse_order3_scaled_c32_avx;
    decltype(vpk_fft_complex_forward_order4_c32_sse2) vpk_fft_complex_forward_order4_c32_sse41,
        vpk_fft_complex_forward_order4_c32_avx;
    decltype(vpk_fft_complex_forward_order4_scaled_c32_sse2) vpk_fft_complex_forward_order4_scaled_c32_sse41,
        vpk_fft_complex_forward_order4_scaled_c32_avx;
    decltype(vpk_fft_complex_inverse_order4_c32_sse2) vpk_fft_complex_inverse_order4_c32_sse41,
        vpk_fft_complex_inverse_order4_c32_avx;
    decltype(vpk_fft_complex_inverse_order4_scaled_c32_sse2) vpk_fft_complex_inverse_order4_scaled_c32_sse41,
        vpk_fft_complex_inverse_order4_scaled_c32_avx;
    decltype(vpk_fft_complex_forward_order5_c32_sse2) vpk_fft_complex_forward_order5_c32_sse41,
        vpk_fft_complex_forward_order5_c32_avx;
    decltype(vpk_fft_complex_forward_order5_scaled_c32_sse2) vpk_fft_complex_forward_order5_scaled_c32_sse41,
        vpk_fft_complex_forward_order5_scaled_c32_avx;
    decltype(vpk_fft_complex_inverse_order5_c32_sse2) vpk_fft_complex_inverse_order5_c32_sse41,
        vpk_fft_complex_inverse_order5_c32_avx;
    decltype(vpk_fft_complex_inverse_order5_scaled_c32_sse2) vpk_fft_complex_inverse_order5_scaled_c32_sse41,
        vpk_fft_complex_inverse_order5_scaled_c32_avx;
    decltype(vpk_fft_complex_forward_order5_c32_sse2) vpk_fft_complex_forward_order6_c32_avx;
    decltype(vpk_fft_complex_forward_order5_scaled_c32_sse2) vpk_fft_complex_forward_order6_scaled_c32_avx;
    decltype(vpk_fft_complex_inverse_order5_c32_sse2) vpk_fft_complex_inverse_order6_c32_avx;
    decltype(vpk_fft_complex_inverse_order5_scaled_c32_sse2) vpk_fft_complex_inverse_order6_scaled_c32_avx;
    decltype(vpk_fft_real_forward_order2_f32_sse2) vpk_fft_real_forward_order2_f32_avx;
    decltype(vpk_fft_real_forward_order2_scaled_f32_sse2) vpk_fft_real_forward_order2_scaled_f32_avx;
    decltype(vpk_fft_real_inverse_order2_f32_sse2) vpk_fft_real_inverse_order2_f32_avx;
    decltype(vpk_fft_real_inverse_order2_scaled_f32_sse2) vpk_fft_real_inverse_order2_scaled_f32_avx;
    decltype(vpk_fft_real_forward_order3_f32_sse2) vpk_fft_real_forward_order3_f32_sse41,
        vpk_fft_real_forward_order3_f32_avx;
    decltype(vpk_fft_real_forward_order3_scaled_f32_sse2) vpk_fft_real_forward_order3_scaled_f32_sse41,
        vpk_fft_real_forward_order3_scaled_f32_avx;
    decltype(vpk_fft_real_inverse_order3_f32_sse2) vpk_fft_real_inverse_order3_f32_sse41,
        vpk_fft_real_inverse_order3_f32_avx;
    decltype(vpk_fft_real_inverse_order3_scaled_f32_sse2) vpk_fft_real_inverse_order3_scaled_f32_sse41,
        vpk_fft_real_inverse_order3_scaled_f32_avx;
    decltype(vpk_fft_real_forward_order4_f32_sse2) vpk_fft_real_forward_order4_f32_sse41,
        vpk_fft_real_forward_order4_f32_avx;
    decltype(vpk_fft_real_forward_order4_scaled_f32_sse2) vpk_fft_real_forward_order4_scaled_f32_sse41,
        vpk_fft_real_forward_order4_scaled_f32_avx;
    decltype(vpk_fft_real_inverse_order4_f32_sse2) vpk_fft_real_inverse_order4_f32_sse41,
        vpk_fft_real_inverse_order4_f32_avx;
    decltype(vpk_fft_real_inverse_order4_scaled_f32_sse2) vpk_fft_real_inverse_order4_scaled_f32_sse41,
        vpk_fft_real_inverse_order4_scaled_f32_avx;
    decltype(vpk_fft_real_forward_order5_f32_sse2) vpk_fft_real_forward_order5_f32_sse41,
        vpk_fft_real_forward_order5_f32_avx;
    decltype(vpk_fft_real_forward_order5_scaled_f32_sse2) vpk_fft_real_forward_order5_scaled_f32_sse41,
        vpk_fft_real_forward_order5_scaled_f32_avx;
    decltype(vpk_fft_real_inverse_order5_f32_sse2) vpk_fft_real_inverse_order5_f32_sse41,
        vpk_fft_real_inverse_order5_f32_avx;
    decltype(vpk_fft_real_inverse_order5_scaled_f32_sse2) vpk_fft_real_inverse_order5_scaled_f32_sse41,
        vpk_fft_real_inverse_order5_scaled_f32_avx;
    // Class 5's one- and two-point kernels (both directions).
    void vpk_fft_complex_order0_scaled_c32_avx(const float* src, float* dst, float factor);
    void vpk_fft_complex_order1_c32_avx(const float* src, float* dst);
    void vpk_fft_complex_order1_scaled_c32_avx(const float* src, float* dst, float factor);
    void vpk_fft_real_order0_scaled_f32_avx(const float* src, float* dst, float factor);
    void vpk_fft_real_order1_f32_avx(const float* src, float* dst);
    void vpk_fft_real_order1_scaled_f32_avx(const float* src, float* dst, float factor);
}

extern "C"
{
    // Real-spectrum recombination (in place on m = N/2 complex values) and inverse pre-processing
    // (src may equal dst); m is a power of two, at least 16.
    decltype(vpk_fft_real_forward_post_f32_sse2) vpk_fft_real_forward_post_f32_sse41,
        vpk_fft_real_forward_post_f32_avx;
    decltype(vpk_fft_real_inverse_pre_f32_sse2) vpk_fft_real_inverse_pre_f32_sse41,
        vpk_fft_real_inverse_pre_f32_avx;
    decltype(vpk_fft_gather_columns_c32_sse2) vpk_fft_gather_columns_c32_sse41,
        vpk_fft_gather_columns_c32_avx;
    decltype(vpk_fft_scatter_columns_c32_sse2) vpk_fft_scatter_columns_c32_sse41,
        vpk_fft_scatter_columns_c32_avx;
    decltype(vpk_fft_radix8_pass_forward_c32_sse2) vpk_fft_radix8_pass_forward_c32_sse41,
        vpk_fft_radix8_pass_forward_c32_avx;
    decltype(vpk_fft_radix8_pass_inverse_c32_sse2) vpk_fft_radix8_pass_inverse_c32_sse41,
        vpk_fft_radix8_pass_inverse_c32_avx;
    decltype(vpk_fft_radix4_pass_forward_c32_sse2) vpk_fft_radix4_pass_forward_c32_sse41,
        vpk_fft_radix4_pass_forward_c32_avx;
    decltype(vpk_fft_radix4_pass_inverse_c32_sse2) vpk_fft_radix4_pass_inverse_c32_sse41,
        vpk_fft_radix4_pass_inverse_c32_avx;
    decltype(vpk_fft_bitrev_inplace_c32_sse2) vpk_fft_bitrev_inplace_c32_sse41,
        vpk_fft_bitrev_inplace_c32_avx;
    decltype(vpk_fft_bitrev_c32_sse2) vpk_fft_bitrev_c32_sse41, vpk_fft_bitrev_c32_avx;
    decltype(vpk_fft_bitrev_tile_c32_sse2) vpk_fft_bitrev_tile_c32_sse41, vpk_fft_bitrev_tile_c32_avx;
    decltype(vpk_fft_large_forward_c32_sse2) vpk_fft_large_forward_c32_sse41, vpk_fft_large_forward_c32_avx;
    decltype(vpk_fft_large_inverse_c32_sse2) vpk_fft_large_inverse_c32_sse41, vpk_fft_large_inverse_c32_avx;
    decltype(vpk_fft_large_forward_step_c32_sse2) vpk_fft_large_forward_step_c32_sse41,
        vpk_fft_large_forward_step_c32_avx;
    decltype(vpk_fft_large_inverse_step_c32_sse2) vpk_fft_large_inverse_step_c32_sse41,
        vpk_fft_large_inverse_step_c32_avx;
}

extern "C"
{
    // Spec sizes and initialisation of classes 4 and 5 (the create operations are public variants).
    decltype(vpk_fft_real_spec_sizes_f32_sse2) vpk_fft_real_spec_sizes_f32_sse41,
        vpk_fft_real_spec_sizes_f32_avx;
    decltype(vpk_fft_complex_spec_sizes_c32_sse2) vpk_fft_complex_spec_sizes_c32_sse41,
        vpk_fft_complex_spec_sizes_c32_avx;
    decltype(vpk_fft_real_spec_init_f32_sse2) vpk_fft_real_spec_init_f32_sse41,
        vpk_fft_real_spec_init_f32_avx;
    decltype(vpk_fft_complex_spec_init_c32_sse2) vpk_fft_complex_spec_init_c32_sse41,
        vpk_fft_complex_spec_init_c32_avx;
}

extern "C"
{
    // Class-4 kernels no operation reaches: the mixed-radix transform on separate arrays of real and
    // imaginary parts (full: natural order in and out, N = 8 .. 2^17, work N values aligned to 16 bytes,
    // unused for N = 8; permuted: bit-reversed input, in place, N = 64 .. 2^17), and the eight-column
    // transform of 8N points: two four-column calls (columns 0-3, then the source advanced by four values
    // and dst by 4N values) into eight column results in the split layout, then one combine pass over k.
    void vpk_fft_mixed_radix_forward_real_imag_f32_sse41(const float* srcRe, const float* srcIm, float* dstRe,
                                                         float* dstIm, int32_t n, const float* twiddles,
                                                         const int32_t* bitrev, void* work);
    void vpk_fft_mixed_radix_inverse_real_imag_f32_sse41(const float* srcRe, const float* srcIm, float* dstRe,
                                                         float* dstIm, int32_t n, const float* twiddles,
                                                         const int32_t* bitrev, void* work);
    void vpk_fft_mixed_radix_forward_permuted_real_imag_f32_sse41(float* re, float* im, uint64_t n,
                                                                  const float* twiddles, void* work);
    void vpk_fft_mixed_radix_inverse_permuted_real_imag_f32_sse41(float* re, float* im, uint64_t n,
                                                                  const float* twiddles, void* work);
    // src: interleaved rows of eight values; work (4N values, aligned to 16 bytes) only when dst is the
    // source or not aligned to 16 bytes.
    void vpk_fft_four_columns_forward_c32_sse41(const float* src, float* dst, uint64_t n,
                                                const float* twiddles, const int32_t* bitrev, void* work);
    void vpk_fft_four_columns_inverse_c32_sse41(const float* src, float* dst, uint64_t n,
                                                const float* twiddles, const int32_t* bitrev, void* work);
    // dst aligned to 16 bytes; it is the work area.
    void vpk_fft_four_columns_forward_real_imag_f32_sse41(const float* srcRe, const float* srcIm, float* dst,
                                                          uint64_t n, const float* twiddles,
                                                          const int32_t* bitrev);
    void vpk_fft_four_columns_inverse_real_imag_f32_sse41(const float* srcRe, const float* srcIm, float* dst,
                                                          uint64_t n, const float* twiddles,
                                                          const int32_t* bitrev);
    // src: the eight column results (aligned to 16 bytes); count values of k (a multiple of 4) from the
    // pointers given; combineTwiddles: 56 floats per four values of k (the last radix-8 section of the
    // order log2(8N) mixed-radix table). Both directions read the forward values.
    void vpk_fft_combine_columns_forward_c32_sse41(float* src, float* dst, uint64_t n, uint64_t count,
                                                   const float* combineTwiddles);
    void vpk_fft_combine_columns_inverse_c32_sse41(float* src, float* dst, uint64_t n, uint64_t count,
                                                   const float* combineTwiddles);
    void vpk_fft_combine_columns_forward_real_imag_f32_sse41(const float* src, float* dstRe, float* dstIm,
                                                             uint64_t n, int32_t count,
                                                             const float* combineTwiddles);
    void vpk_fft_combine_columns_inverse_real_imag_f32_sse41(const float* src, float* dstRe, float* dstIm,
                                                             uint64_t n, int32_t count,
                                                             const float* combineTwiddles);

    // Class 5's separate-array kernels: full (N = 64 .. 2^18, work N values aligned to 32 bytes) and
    // permuted (N = 4096 .. 2^18).
    decltype(vpk_fft_mixed_radix_forward_real_imag_f32_sse41) vpk_fft_mixed_radix_forward_real_imag_f32_avx;
    decltype(vpk_fft_mixed_radix_inverse_real_imag_f32_sse41) vpk_fft_mixed_radix_inverse_real_imag_f32_avx;
    decltype(vpk_fft_mixed_radix_forward_permuted_real_imag_f32_sse41)
        vpk_fft_mixed_radix_forward_permuted_real_imag_f32_avx;
    decltype(vpk_fft_mixed_radix_inverse_permuted_real_imag_f32_sse41)
        vpk_fft_mixed_radix_inverse_permuted_real_imag_f32_avx;
}

// Internal kernels of the IIR family, one member per processor-class group (tag = the lowest class that
// uses it). Public operations live in vp.h; these are called by the class's own variants, by other
// classes where a kernel is shared (size and free), and by the tests.
#pragma once

#include "iir/iir_state.h"
#include "vp.h"

extern "C"
{
    // Members every class group has: tags sse2 (classes 0-1), ssse3 (2-3), sse41 (4), avx (5); each
    // signature is written once, on the sse2 member.
    void vpk_iir_numerator_block_f32_sse2(const float* x, float* w, int32_t count, const float* splats,
                                          int32_t order);
    decltype(vpk_iir_numerator_block_f32_sse2) vpk_iir_numerator_block_f32_ssse3,
        vpk_iir_numerator_block_f32_sse41, vpk_iir_numerator_block_f32_avx;
    void vpk_iir_recursive_block_f32_sse2(const float* w, float* y, int32_t count, const float* table,
                                          int32_t order);
    decltype(vpk_iir_recursive_block_f32_sse2) vpk_iir_recursive_block_f32_ssse3,
        vpk_iir_recursive_block_f32_sse41, vpk_iir_recursive_block_f32_avx;
    void vpk_iir_numerator_block_f64_sse2(const double* x, double* w, int32_t count, const double* splats,
                                          int32_t order);
    decltype(vpk_iir_numerator_block_f64_sse2) vpk_iir_numerator_block_f64_ssse3,
        vpk_iir_numerator_block_f64_sse41, vpk_iir_numerator_block_f64_avx;
    void vpk_iir_recursive_block_f64_sse2(const double* w, double* y, int32_t count, const double* table,
                                          int32_t order);
    decltype(vpk_iir_recursive_block_f64_sse2) vpk_iir_recursive_block_f64_ssse3,
        vpk_iir_recursive_block_f64_sse41, vpk_iir_recursive_block_f64_avx;
    VpStatus vpk_iir_load_taps_f32_sse2(const float* taps, VpIirState* state);
    decltype(vpk_iir_load_taps_f32_sse2) vpk_iir_load_taps_f32_ssse3, vpk_iir_load_taps_f32_sse41,
        vpk_iir_load_taps_f32_avx;
    VpStatus vpk_iir_load_taps_f64_sse2(const double* taps, VpIirState* state);
    decltype(vpk_iir_load_taps_f64_sse2) vpk_iir_load_taps_f64_ssse3, vpk_iir_load_taps_f64_sse41,
        vpk_iir_load_taps_f64_avx;
    VpStatus vpk_iir_load_delay_line_f32_sse2(VpIirState* state, const float* values);
    decltype(vpk_iir_load_delay_line_f32_sse2) vpk_iir_load_delay_line_f32_ssse3,
        vpk_iir_load_delay_line_f32_sse41, vpk_iir_load_delay_line_f32_avx;
    VpStatus vpk_iir_load_delay_line_f64_sse2(VpIirState* state, const double* values);
    decltype(vpk_iir_load_delay_line_f64_sse2) vpk_iir_load_delay_line_f64_ssse3,
        vpk_iir_load_delay_line_f64_sse41, vpk_iir_load_delay_line_f64_avx;
    VpStatus vpk_iir_init_f32_sse2(VpIirState** state, const float* taps, int32_t order,
                                   const float* delayLine, void* block, int32_t kind);
    decltype(vpk_iir_init_f32_sse2) vpk_iir_init_f32_ssse3, vpk_iir_init_f32_sse41, vpk_iir_init_f32_avx;
    VpStatus vpk_iir_init_f64_sse2(VpIirState** state, const double* taps, int32_t order,
                                   const double* delayLine, void* block, int32_t kind);
    decltype(vpk_iir_init_f64_sse2) vpk_iir_init_f64_ssse3, vpk_iir_init_f64_sse41, vpk_iir_init_f64_avx;
    VpStatus vpk_iir_alloc_init_f32_sse2(VpIirState** state, const float* taps, int32_t order,
                                         const float* delayLine, int32_t kind);
    decltype(vpk_iir_alloc_init_f32_sse2) vpk_iir_alloc_init_f32_ssse3, vpk_iir_alloc_init_f32_sse41,
        vpk_iir_alloc_init_f32_avx;
    VpStatus vpk_iir_alloc_init_f64_sse2(VpIirState** state, const double* taps, int32_t order,
                                         const double* delayLine, int32_t kind);
    decltype(vpk_iir_alloc_init_f64_sse2) vpk_iir_alloc_init_f64_ssse3, vpk_iir_alloc_init_f64_sse41,
        vpk_iir_alloc_init_f64_avx;
    void vpk_iir_filter_blocks_f64_sse2(const double* src, double* dst, int32_t len, VpIirState* state);
    decltype(vpk_iir_filter_blocks_f64_sse2) vpk_iir_filter_blocks_f64_ssse3, vpk_iir_filter_blocks_f64_sse41,
        vpk_iir_filter_blocks_f64_avx;
    void vpk_iir_filter_block_f64_sse2(const double* src, double* dst, int32_t len, VpIirState* state);
    decltype(vpk_iir_filter_block_f64_sse2) vpk_iir_filter_block_f64_ssse3, vpk_iir_filter_block_f64_sse41,
        vpk_iir_filter_block_f64_avx;
    void vpk_iir_one_f64_sse2(const double* x, double* y, VpIirState* state);
    decltype(vpk_iir_one_f64_sse2) vpk_iir_one_f64_ssse3, vpk_iir_one_f64_sse41, vpk_iir_one_f64_avx;
    VpStatus vpk_vec_mul_scalar_f64_sse2(const double* src, double value, double* dst, int32_t count);
    decltype(vpk_vec_mul_scalar_f64_sse2) vpk_vec_mul_scalar_f64_ssse3, vpk_vec_mul_scalar_f64_sse41,
        vpk_vec_mul_scalar_f64_avx;

    // One-sample steps: classes 0-4 take the sample by address, class 5 by value.
    void vpk_iir_step_f32_sse2(const float* x, float* y, VpIirState* state);
    void vpk_iir_step_f32_ssse3(const float* x, float* y, VpIirState* state);
    void vpk_iir_step_f32_sse41(const float* x, float* y, VpIirState* state);
    VpStatus vpk_iir_step_f32_avx(float x, float* y, VpIirState* state);
    void vpk_iir_step_f64_sse2(const double* x, double* y, VpIirState* state);
    void vpk_iir_step_f64_ssse3(const double* x, double* y, VpIirState* state);
    void vpk_iir_step_f64_sse41(const double* x, double* y, VpIirState* state);
    VpStatus vpk_iir_step_f64_avx(double x, double* y, VpIirState* state);

    // Byte size of a state block for (order, kind): float32 sse2 serves classes 0, 1 and 4; float64 sse2
    // serves 0, 1, 4 and 5. VP_ERR_MEMORY when the size does not fit a signed 32-bit count.
    VpStatus vpk_iir_state_size_f32_sse2(int32_t order, int32_t* size, int32_t kind);
    VpStatus vpk_iir_state_size_f32_ssse3(int32_t order, int32_t* size, int32_t kind);
    VpStatus vpk_iir_state_size_f32_avx(int32_t order, int32_t* size, int32_t kind);
    VpStatus vpk_iir_state_size_f64_sse2(int32_t order, int32_t* size, int32_t kind);
    VpStatus vpk_iir_state_size_f64_ssse3(int32_t order, int32_t* size, int32_t kind);

    // Class 5 only: float32 order-N drivers, and the eight-output order-2 path with its table.
    void vpk_iir_filter_blocks_f32_avx(const float* src, float* dst, int32_t len, VpIirState* state);
    void vpk_iir_filter_block_f32_avx(const float* src, float* dst, int32_t len, VpIirState* state);
    void vpk_iir_one_f32_avx(const float* x, float* y, VpIirState* state);
    void vpk_iir_order2_block_f32_avx(const float* x, float* y, int32_t count, const VpIirState* state);
    int32_t vpk_iir_order2_table_f32_avx(int32_t order, const float* taps, float* table);
    void vpk_iir_order2_table_size_avx(int32_t order, int32_t* count);
    void* vpk_iir_align_state_avx(void* block);
}

// ---- Cascade kinds: second-order sections in transposed direct form II and in direct form I ---------------
extern "C"
{
    // Loaders: taps are six per section (b0, b1, b2, a0, a1, a2); VP_ERR_DIV_BY_ZERO stops at the first
    // section whose a0 (or, transposed kinds, b0) is zero, with the sections before it already replaced.
    VpStatus vpk_iir_load_taps_biquad_f32_sse2(const float* taps, VpIirState* state);
    decltype(vpk_iir_load_taps_biquad_f32_sse2) vpk_iir_load_taps_biquad_f32_ssse3,
        vpk_iir_load_taps_biquad_f32_sse41, vpk_iir_load_taps_biquad_f32_avx,
        vpk_iir_load_taps_biquad_df1_f32_sse2, vpk_iir_load_taps_biquad_df1_f32_ssse3,
        vpk_iir_load_taps_biquad_df1_f32_sse41, vpk_iir_load_taps_biquad_df1_f32_avx;
    VpStatus vpk_iir_load_taps_biquad_f64_sse2(const double* taps, VpIirState* state);
    decltype(vpk_iir_load_taps_biquad_f64_sse2) vpk_iir_load_taps_biquad_f64_ssse3,
        vpk_iir_load_taps_biquad_f64_sse41, vpk_iir_load_taps_biquad_f64_avx;

    // Block kernels of one section: w[k] = (b2 x[k] + b1 x[k+1]) + b0 x[k+2]; y[k+2] from w[k], y[k], y[k+1].
    void vpk_iir_biquad_numerator_block_f32_sse2(const float* x, float* w, int32_t count,
                                                 const float* splats);
    decltype(vpk_iir_biquad_numerator_block_f32_sse2) vpk_iir_biquad_numerator_block_f32_ssse3,
        vpk_iir_biquad_numerator_block_f32_sse41, vpk_iir_biquad_numerator_block_f32_avx;
    void vpk_iir_biquad_recursive_block_f32_sse2(const float* w, float* y, int32_t count, const float* table);
    decltype(vpk_iir_biquad_recursive_block_f32_sse2) vpk_iir_biquad_recursive_block_f32_ssse3,
        vpk_iir_biquad_recursive_block_f32_sse41, vpk_iir_biquad_recursive_block_f32_avx;
    void vpk_iir_biquad_numerator_block_f64_sse2(const double* x, double* w, int32_t count,
                                                 const double* splats);
    decltype(vpk_iir_biquad_numerator_block_f64_sse2) vpk_iir_biquad_numerator_block_f64_ssse3,
        vpk_iir_biquad_numerator_block_f64_sse41, vpk_iir_biquad_numerator_block_f64_avx;
    void vpk_iir_biquad_recursive_block_f64_sse2(const double* w, double* y, int32_t count,
                                                 const double* table);
    decltype(vpk_iir_biquad_recursive_block_f64_sse2) vpk_iir_biquad_recursive_block_f64_ssse3,
        vpk_iir_biquad_recursive_block_f64_sse41, vpk_iir_biquad_recursive_block_f64_avx;

    // One sample through every section: classes 0-4 from the section records and section_count (float64:
    // order / 2), at least one section; class 5 from the taps, order / 2 sections, the float32 sample by
    // value.
    void vpk_iir_biquad_step_f32_sse2(const float* x, float* y, VpIirState* state);
    decltype(vpk_iir_biquad_step_f32_sse2) vpk_iir_biquad_step_f32_ssse3, vpk_iir_biquad_step_f32_sse41;
    void vpk_iir_biquad_step_f32_avx(float x, float* y, VpIirState* state);
    void vpk_iir_biquad_step_f64_sse2(const double* x, double* y, VpIirState* state);
    decltype(vpk_iir_biquad_step_f64_sse2) vpk_iir_biquad_step_f64_ssse3, vpk_iir_biquad_step_f64_sse41,
        vpk_iir_biquad_step_f64_avx, vpk_iir_biquad_one_f64_sse2, vpk_iir_biquad_one_f64_ssse3,
        vpk_iir_biquad_one_f64_sse41, vpk_iir_biquad_one_f64_avx;
    decltype(vpk_iir_biquad_step_f32_sse2) vpk_iir_biquad_one_f32_avx;

    // Cascade drivers: first two outputs of section s of a block (float64 head: sse2 serves classes 0, 1, 4
    // and 5), one block of at most 1024 samples, and a whole call.
    void vpk_iir_biquad_head_f64_sse2(const double* x, double* y, int32_t s, const VpIirState* state);
    decltype(vpk_iir_biquad_head_f64_sse2) vpk_iir_biquad_head_f64_ssse3;
    void vpk_iir_biquad_head_f32_avx(const float* x, float* y, int32_t s, const VpIirState* state);
    void vpk_iir_biquad_filter_block_f64_sse2(const double* src, double* dst, int32_t len, VpIirState* state);
    decltype(vpk_iir_biquad_filter_block_f64_sse2) vpk_iir_biquad_filter_block_f64_ssse3,
        vpk_iir_biquad_filter_block_f64_sse41, vpk_iir_biquad_filter_block_f64_avx,
        vpk_iir_biquad_filter_blocks_f64_sse2, vpk_iir_biquad_filter_blocks_f64_ssse3,
        vpk_iir_biquad_filter_blocks_f64_sse41, vpk_iir_biquad_filter_blocks_f64_avx;
    void vpk_iir_biquad_filter_block_f32_avx(const float* src, float* dst, int32_t len, VpIirState* state);
    decltype(vpk_iir_biquad_filter_block_f32_avx) vpk_iir_biquad_filter_blocks_f32_avx;

    // Direct form I: one section over n samples (state x[n-2], x[n-1], y[n-2], y[n-1]); the filter runs every
    // section over the whole call. sse2 serves classes 0, 1 and 4.
    void vpk_iir_biquad_df1_section_f32_sse2(const float* src, float* dst, int32_t n, const float* coeffs,
                                             float* state);
    decltype(vpk_iir_biquad_df1_section_f32_sse2) vpk_iir_biquad_df1_section_f32_ssse3,
        vpk_iir_biquad_df1_section_f32_avx;
    VpStatus vpk_iir_biquad_df1_filter_f32_sse2(const float* src, float* dst, int32_t len, VpIirState* state);
    decltype(vpk_iir_biquad_df1_filter_f32_sse2) vpk_iir_biquad_df1_filter_f32_ssse3,
        vpk_iir_biquad_df1_filter_f32_avx;
}

// Float64 filters on other sample types (reached by no operation): real int32, int16 and float32 samples
// through the order-N float64 tables, and complex samples through complex float64 taps (records re, im,
// im, re; complex arrays interleaved, real part first). Numerator kernels fill the float64 work buffer;
// recursive kernels continue the float64 history y (N earlier outputs first) and write each output,
// scaled by 2^-scale and saturated for integers, to dst at the same index. Tags sse2, ssse3, sse41, avx.
extern "C"
{
    void vpk_iir_numerator_block_s32_f64_sse2(const int32_t* x, double* w, int32_t count,
                                              const double* splats, int32_t order);
    decltype(vpk_iir_numerator_block_s32_f64_sse2) vpk_iir_numerator_block_s32_f64_ssse3,
        vpk_iir_numerator_block_s32_f64_sse41, vpk_iir_numerator_block_s32_f64_avx;
    void vpk_iir_numerator_block_s16_f64_sse2(const int16_t* x, double* w, int32_t count,
                                              const double* splats, int32_t order);
    decltype(vpk_iir_numerator_block_s16_f64_sse2) vpk_iir_numerator_block_s16_f64_ssse3,
        vpk_iir_numerator_block_s16_f64_sse41, vpk_iir_numerator_block_s16_f64_avx;
    void vpk_iir_numerator_block_f32_f64_sse2(const float* x, double* w, int32_t count, const double* splats,
                                              int32_t order);
    decltype(vpk_iir_numerator_block_f32_f64_sse2) vpk_iir_numerator_block_f32_f64_ssse3,
        vpk_iir_numerator_block_f32_f64_sse41, vpk_iir_numerator_block_f32_f64_avx;
    void vpk_iir_recursive_block_s32_f64_sse2(const double* w, double* y, int32_t count, const double* table,
                                              int32_t order, int32_t* dst, int32_t scale);
    decltype(vpk_iir_recursive_block_s32_f64_sse2) vpk_iir_recursive_block_s32_f64_ssse3,
        vpk_iir_recursive_block_s32_f64_sse41, vpk_iir_recursive_block_s32_f64_avx;
    void vpk_iir_recursive_block_s16_f64_sse2(const double* w, double* y, int32_t count, const double* table,
                                              int32_t order, int16_t* dst, int32_t scale);
    decltype(vpk_iir_recursive_block_s16_f64_sse2) vpk_iir_recursive_block_s16_f64_ssse3,
        vpk_iir_recursive_block_s16_f64_sse41, vpk_iir_recursive_block_s16_f64_avx;
    void vpk_iir_recursive_block_f32_f64_sse2(const double* w, double* y, int32_t count, const double* table,
                                              int32_t order, float* dst);
    decltype(vpk_iir_recursive_block_f32_f64_sse2) vpk_iir_recursive_block_f32_f64_ssse3,
        vpk_iir_recursive_block_f32_f64_sse41, vpk_iir_recursive_block_f32_f64_avx;

    void vpk_iir_numerator_block_c64_sse2(const double* x, double* w, int32_t count, const double* taps,
                                          int32_t order);
    decltype(vpk_iir_numerator_block_c64_sse2) vpk_iir_numerator_block_c64_ssse3,
        vpk_iir_numerator_block_c64_sse41, vpk_iir_numerator_block_c64_avx;
    void vpk_iir_numerator_block_cs32_c64_sse2(const int32_t* x, double* w, int32_t count, const double* taps,
                                               int32_t order);
    decltype(vpk_iir_numerator_block_cs32_c64_sse2) vpk_iir_numerator_block_cs32_c64_ssse3,
        vpk_iir_numerator_block_cs32_c64_sse41, vpk_iir_numerator_block_cs32_c64_avx;
    void vpk_iir_numerator_block_cs16_c64_sse2(const int16_t* x, double* w, int32_t count, const double* taps,
                                               int32_t order);
    decltype(vpk_iir_numerator_block_cs16_c64_sse2) vpk_iir_numerator_block_cs16_c64_ssse3,
        vpk_iir_numerator_block_cs16_c64_sse41, vpk_iir_numerator_block_cs16_c64_avx;
    void vpk_iir_numerator_block_c32_c64_sse2(const float* x, double* w, int32_t count, const double* taps,
                                              int32_t order);
    decltype(vpk_iir_numerator_block_c32_c64_sse2) vpk_iir_numerator_block_c32_c64_ssse3,
        vpk_iir_numerator_block_c32_c64_sse41, vpk_iir_numerator_block_c32_c64_avx;
    void vpk_iir_recursive_block_c64_sse2(const double* w, double* y, int32_t count, const double* table,
                                          int32_t order);
    decltype(vpk_iir_recursive_block_c64_sse2) vpk_iir_recursive_block_c64_ssse3,
        vpk_iir_recursive_block_c64_sse41, vpk_iir_recursive_block_c64_avx;
    void vpk_iir_recursive_block_cs32_c64_sse2(const double* w, double* y, int32_t count, const double* table,
                                               int32_t order, int32_t* dst, int32_t scale);
    decltype(vpk_iir_recursive_block_cs32_c64_sse2) vpk_iir_recursive_block_cs32_c64_ssse3,
        vpk_iir_recursive_block_cs32_c64_sse41, vpk_iir_recursive_block_cs32_c64_avx;
    void vpk_iir_recursive_block_cs16_c64_sse2(const double* w, double* y, int32_t count, const double* table,
                                               int32_t order, int16_t* dst, int32_t scale);
    decltype(vpk_iir_recursive_block_cs16_c64_sse2) vpk_iir_recursive_block_cs16_c64_ssse3,
        vpk_iir_recursive_block_cs16_c64_sse41, vpk_iir_recursive_block_cs16_c64_avx;
    void vpk_iir_recursive_block_c32_c64_sse2(const double* w, double* y, int32_t count, const double* table,
                                              int32_t order, float* dst);
    decltype(vpk_iir_recursive_block_c32_c64_sse2) vpk_iir_recursive_block_c32_c64_ssse3,
        vpk_iir_recursive_block_c32_c64_sse41, vpk_iir_recursive_block_c32_c64_avx;
}

// Complex float32 filters (reached by no operation): complex taps, delay lines and samples (float32 or
// int16 pairs, real part first); int16 outputs scaled by 2^-scale, rounded and saturated part by part.
// Steps read the state's plain taps (order <= 3, <= 4 sections) or its step table / section records in
// section_coeffs; classes 0-4 only. Block kernels: every class, class 5 with eight-lane splats and tables.
extern "C"
{
    void vpk_iir_step_c32_sse2(const float* src, float* dst, VpIirState* state);
    decltype(vpk_iir_step_c32_sse2) vpk_iir_step_c32_ssse3, vpk_iir_step_c32_sse41;
    void vpk_iir_biquad_step_c32_sse2(const float* src, float* dst, VpIirState* state);
    decltype(vpk_iir_biquad_step_c32_sse2) vpk_iir_biquad_step_c32_ssse3, vpk_iir_biquad_step_c32_sse41;
    void vpk_iir_step_cs16_sse2(const int16_t* src, int16_t* dst, VpIirState* state, int32_t scale);
    decltype(vpk_iir_step_cs16_sse2) vpk_iir_step_cs16_ssse3, vpk_iir_step_cs16_sse41;
    void vpk_iir_step_hist_cs16_sse2(const int16_t* src, int16_t* dst, float* history, VpIirState* state,
                                     int32_t scale);
    decltype(vpk_iir_step_hist_cs16_sse2) vpk_iir_step_hist_cs16_ssse3, vpk_iir_step_hist_cs16_sse41;
    void vpk_iir_biquad_step_cs16_sse2(const int16_t* src, int16_t* dst, VpIirState* state, int32_t scale);
    decltype(vpk_iir_biquad_step_cs16_sse2) vpk_iir_biquad_step_cs16_ssse3, vpk_iir_biquad_step_cs16_sse41;

    void vpk_iir_numerator_block_c32_sse2(const float* x, float* w, int64_t count, const float* splats,
                                          int32_t order);
    decltype(vpk_iir_numerator_block_c32_sse2) vpk_iir_numerator_block_c32_ssse3,
        vpk_iir_numerator_block_c32_sse41, vpk_iir_numerator_block_c32_avx;
    void vpk_iir_numerator_block_cs16_sse2(const int16_t* x, float* w, int64_t count, const float* splats,
                                           int32_t order);
    decltype(vpk_iir_numerator_block_cs16_sse2) vpk_iir_numerator_block_cs16_ssse3,
        vpk_iir_numerator_block_cs16_sse41, vpk_iir_numerator_block_cs16_avx;
    void vpk_iir_recursive_block_c32_sse2(const float* w, float* y, int64_t count, const float* table,
                                          int32_t order);
    decltype(vpk_iir_recursive_block_c32_sse2) vpk_iir_recursive_block_c32_ssse3,
        vpk_iir_recursive_block_c32_sse41, vpk_iir_recursive_block_c32_avx;
    void vpk_iir_recursive_block_cs16_sse2(const float* w, float* y, int64_t count, const float* table,
                                           int32_t order, int16_t* dst, int32_t scale);
    decltype(vpk_iir_recursive_block_cs16_sse2) vpk_iir_recursive_block_cs16_ssse3,
        vpk_iir_recursive_block_cs16_sse41, vpk_iir_recursive_block_cs16_avx;
}

// One-sample steps of float64 states for other sample types (classes 0-4; reached by no operation): int16,
// int32 and float32 samples through real order-N and cascade states, complex samples through complex
// float64 states (step table / section records of (re, im, im, re) records in section_coeffs). The
// history variants also store the unscaled float64 output. Tags sse2, ssse3, sse41.
extern "C"
{
    void vpk_iir_step_s16_f64_sse2(const int16_t* src, int16_t* dst, VpIirState* state, int32_t scale);
    decltype(vpk_iir_step_s16_f64_sse2) vpk_iir_step_s16_f64_ssse3, vpk_iir_step_s16_f64_sse41,
        vpk_iir_biquad_step_s16_f64_sse2, vpk_iir_biquad_step_s16_f64_ssse3,
        vpk_iir_biquad_step_s16_f64_sse41;
    void vpk_iir_step_hist_s16_f64_sse2(const int16_t* src, int16_t* dst, double* history, VpIirState* state,
                                        int32_t scale);
    decltype(vpk_iir_step_hist_s16_f64_sse2) vpk_iir_step_hist_s16_f64_ssse3, vpk_iir_step_hist_s16_f64_sse41;
    void vpk_iir_step_s32_f64_sse2(const int32_t* src, int32_t* dst, VpIirState* state, int32_t scale);
    decltype(vpk_iir_step_s32_f64_sse2) vpk_iir_step_s32_f64_ssse3, vpk_iir_step_s32_f64_sse41,
        vpk_iir_biquad_step_s32_f64_sse2, vpk_iir_biquad_step_s32_f64_ssse3,
        vpk_iir_biquad_step_s32_f64_sse41;
    void vpk_iir_step_hist_s32_f64_sse2(const int32_t* src, int32_t* dst, double* history, VpIirState* state,
                                        int32_t scale);
    decltype(vpk_iir_step_hist_s32_f64_sse2) vpk_iir_step_hist_s32_f64_ssse3, vpk_iir_step_hist_s32_f64_sse41;
    void vpk_iir_step_f32_f64_sse2(const float* src, float* dst, VpIirState* state);
    decltype(vpk_iir_step_f32_f64_sse2) vpk_iir_step_f32_f64_ssse3, vpk_iir_step_f32_f64_sse41,
        vpk_iir_biquad_step_f32_f64_sse2, vpk_iir_biquad_step_f32_f64_ssse3,
        vpk_iir_biquad_step_f32_f64_sse41;
    void vpk_iir_step_hist_f32_f64_sse2(const float* src, float* dst, double* history, VpIirState* state);
    decltype(vpk_iir_step_hist_f32_f64_sse2) vpk_iir_step_hist_f32_f64_ssse3, vpk_iir_step_hist_f32_f64_sse41;

    void vpk_iir_step_c64_sse2(const double* src, double* dst, VpIirState* state);
    decltype(vpk_iir_step_c64_sse2) vpk_iir_step_c64_ssse3, vpk_iir_step_c64_sse41,
        vpk_iir_biquad_step_c64_sse2, vpk_iir_biquad_step_c64_ssse3, vpk_iir_biquad_step_c64_sse41;
    void vpk_iir_step_cs32_c64_sse2(const int32_t* src, int32_t* dst, VpIirState* state, int32_t scale);
    decltype(vpk_iir_step_cs32_c64_sse2) vpk_iir_step_cs32_c64_ssse3, vpk_iir_step_cs32_c64_sse41,
        vpk_iir_biquad_step_cs32_c64_sse2, vpk_iir_biquad_step_cs32_c64_ssse3,
        vpk_iir_biquad_step_cs32_c64_sse41;
    void vpk_iir_step_hist_cs32_c64_sse2(const int32_t* src, int32_t* dst, double* history, VpIirState* state,
                                         int32_t scale);
    decltype(vpk_iir_step_hist_cs32_c64_sse2) vpk_iir_step_hist_cs32_c64_ssse3,
        vpk_iir_step_hist_cs32_c64_sse41;
    void vpk_iir_step_cs16_c64_sse2(const int16_t* src, int16_t* dst, VpIirState* state, int32_t scale);
    decltype(vpk_iir_step_cs16_c64_sse2) vpk_iir_step_cs16_c64_ssse3, vpk_iir_step_cs16_c64_sse41,
        vpk_iir_biquad_step_cs16_c64_sse2, vpk_iir_biquad_step_cs16_c64_ssse3,
        vpk_iir_biquad_step_cs16_c64_sse41;
    void vpk_iir_step_hist_cs16_c64_sse2(const int16_t* src, int16_t* dst, double* history, VpIirState* state,
                                         int32_t scale);
    decltype(vpk_iir_step_hist_cs16_c64_sse2) vpk_iir_step_hist_cs16_c64_ssse3,
        vpk_iir_step_hist_cs16_c64_sse41;
    void vpk_iir_step_c32_c64_sse2(const float* src, float* dst, VpIirState* state);
    decltype(vpk_iir_step_c32_c64_sse2) vpk_iir_step_c32_c64_ssse3, vpk_iir_step_c32_c64_sse41,
        vpk_iir_biquad_step_c32_c64_sse2, vpk_iir_biquad_step_c32_c64_ssse3,
        vpk_iir_biquad_step_c32_c64_sse41;
    void vpk_iir_step_hist_c32_c64_sse2(const float* src, float* dst, double* history, VpIirState* state);
    decltype(vpk_iir_step_hist_c32_c64_sse2) vpk_iir_step_hist_c32_c64_ssse3, vpk_iir_step_hist_c32_c64_sse41;
}

// ---- Float64 section kernels for int16, int32 and float32 samples; int16 samples through float32 states
// ----
extern "C"
{
    // Numerators convert each sample exactly to float64; recursive kernels run the float64 recursion on
    // the history y and write y scaled by 2^-s, clamped and rounded (integers) or narrowed (float32) to the
    // destination at the same indexes.
    void vpk_iir_biquad_numerator_block_s16_f64_sse2(const int16_t* x, double* w, int32_t count,
                                                     const double* splats);
    decltype(vpk_iir_biquad_numerator_block_s16_f64_sse2) vpk_iir_biquad_numerator_block_s16_f64_ssse3,
        vpk_iir_biquad_numerator_block_s16_f64_sse41, vpk_iir_biquad_numerator_block_s16_f64_avx;
    void vpk_iir_biquad_numerator_block_s32_f64_sse2(const int32_t* x, double* w, int32_t count,
                                                     const double* splats);
    decltype(vpk_iir_biquad_numerator_block_s32_f64_sse2) vpk_iir_biquad_numerator_block_s32_f64_ssse3,
        vpk_iir_biquad_numerator_block_s32_f64_sse41, vpk_iir_biquad_numerator_block_s32_f64_avx;
    void vpk_iir_biquad_numerator_block_f32_f64_sse2(const float* x, double* w, int32_t count,
                                                     const double* splats);
    decltype(vpk_iir_biquad_numerator_block_f32_f64_sse2) vpk_iir_biquad_numerator_block_f32_f64_ssse3,
        vpk_iir_biquad_numerator_block_f32_f64_sse41, vpk_iir_biquad_numerator_block_f32_f64_avx;
    void vpk_iir_biquad_recursive_block_s16_f64_sse2(const double* w, double* y, int32_t count,
                                                     const double* table, int16_t* dst, int32_t s);
    decltype(vpk_iir_biquad_recursive_block_s16_f64_sse2) vpk_iir_biquad_recursive_block_s16_f64_ssse3,
        vpk_iir_biquad_recursive_block_s16_f64_sse41, vpk_iir_biquad_recursive_block_s16_f64_avx;
    void vpk_iir_biquad_recursive_block_s32_f64_sse2(const double* w, double* y, int32_t count,
                                                     const double* table, int32_t* dst, int32_t s);
    decltype(vpk_iir_biquad_recursive_block_s32_f64_sse2) vpk_iir_biquad_recursive_block_s32_f64_ssse3,
        vpk_iir_biquad_recursive_block_s32_f64_sse41, vpk_iir_biquad_recursive_block_s32_f64_avx;
    void vpk_iir_biquad_recursive_block_f32_f64_sse2(const double* w, double* y, int32_t count,
                                                     const double* table, float* dst);
    decltype(vpk_iir_biquad_recursive_block_f32_f64_sse2) vpk_iir_biquad_recursive_block_f32_f64_ssse3,
        vpk_iir_biquad_recursive_block_f32_f64_sse41, vpk_iir_biquad_recursive_block_f32_f64_avx;

    // int16 samples through float32 order-N and cascade states: the filter in float32, the destination
    // y x 2^-s rounded and saturated (NaN -32768). Steps for classes 0-4 only; history variants also
    // store the unscaled y.
    void vpk_iir_step_s16_sse2(const int16_t* src, int16_t* dst, VpIirState* state, int32_t s);
    decltype(vpk_iir_step_s16_sse2) vpk_iir_step_s16_ssse3, vpk_iir_step_s16_sse41,
        vpk_iir_biquad_step_s16_sse2, vpk_iir_biquad_step_s16_ssse3, vpk_iir_biquad_step_s16_sse41;
    void vpk_iir_step_hist_s16_sse2(const int16_t* src, int16_t* dst, float* history, VpIirState* state,
                                    int32_t s);
    decltype(vpk_iir_step_hist_s16_sse2) vpk_iir_step_hist_s16_ssse3, vpk_iir_step_hist_s16_sse41;
    void vpk_iir_numerator_block_s16_sse2(const int16_t* src, float* w, int64_t count, const float* splats,
                                          int32_t order);
    decltype(vpk_iir_numerator_block_s16_sse2) vpk_iir_numerator_block_s16_ssse3,
        vpk_iir_numerator_block_s16_sse41, vpk_iir_numerator_block_s16_avx;
    void vpk_iir_biquad_numerator_block_s16_sse2(const int16_t* src, float* w, int64_t count,
                                                 const float* splats);
    decltype(vpk_iir_biquad_numerator_block_s16_sse2) vpk_iir_biquad_numerator_block_s16_ssse3,
        vpk_iir_biquad_numerator_block_s16_sse41, vpk_iir_biquad_numerator_block_s16_avx;
    void vpk_iir_recursive_block_s16_sse2(const float* w, float* history, int64_t count, const float* table,
                                          int32_t order, int16_t* dst, int32_t s);
    decltype(vpk_iir_recursive_block_s16_sse2) vpk_iir_recursive_block_s16_ssse3,
        vpk_iir_recursive_block_s16_sse41, vpk_iir_recursive_block_s16_avx;
    void vpk_iir_biquad_recursive_block_s16_sse2(const float* w, float* history, int64_t count,
                                                 const float* table, int16_t* dst, int32_t s);
    decltype(vpk_iir_biquad_recursive_block_s16_sse2) vpk_iir_biquad_recursive_block_s16_ssse3,
        vpk_iir_biquad_recursive_block_s16_sse41, vpk_iir_biquad_recursive_block_s16_avx;
}

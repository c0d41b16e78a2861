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

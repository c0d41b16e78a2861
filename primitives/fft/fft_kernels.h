// The FFT spec record and the kernel interfaces shared by the transform operations, the FIR filters'
// FFT path and the per-class kernel sets. Internal: not part of vp.h.
#pragma once

#include <cstdint>

#include "core/round_up.h"
#include "fft/fft_plans.h"
#include "vp.h"

// One block: this header, then the tables it points to.
struct VpFftSpec
{
    int32_t kind;             // VP_CTX_FFT_REAL_F32 or VP_CTX_FFT_COMPLEX_C32; 0 once freed
    int32_t order;            // log2 of the length (real samples or complex values)
    int32_t scale_forward;    // 1: forward results are multiplied by scale
    int32_t scale_inverse;    // 1: inverse results are multiplied by scale
    float scale;              // 0 for VP_FFT_SCALE_NONE
    int32_t hint;             // stored, never read
    int32_t work_buffer_size; // bytes a transform needs (without the 32 bytes of alignment room)
    int32_t owns_memory;      // 1: the free operations release the block
    const int32_t* bitrev_table;
    const float* twiddles;
    const float* block_twiddles;      // split-0 large orders only (never built here)
    const float* block_twiddles_tail; // split-0 large orders only (never built here)
    const float* real_forward_twiddles;
    const float* real_inverse_twiddles;
    const float* depth_twiddles[3];
};

namespace vpk
{
namespace
{
inline constexpr int32_t kFftHeaderBytes = static_cast<int32_t>(sizeof(VpFftSpec));
inline constexpr int32_t align32(int32_t x)
{
    return roundUp<32>(x);
}
// Real orders up to this one run the real unrolled kernels in every class and carry no tables.
inline constexpr int32_t kSmallRealMax = 4;
} // namespace
} // namespace vpk

extern "C"
{
    // ---- Tables (class 0-1 builders; the index, tile and swap builders serve every class)
    extern const float vp_tab_fft_quarter_sine[257];

    float* vpk_fft_sine_table_sse2(int32_t order, float* dst);
    float* vpk_fft_real_forward_twiddles_sse2(int32_t m, const float* sine, int32_t sineOrder, float* dst);
    float* vpk_fft_real_inverse_twiddles_sse2(int32_t m, const float* sine, int32_t sineOrder, float* dst);
    float* vpk_fft_mixed_radix_twiddles_sse2(int32_t n, const float* sine, int32_t sineOrder, float* dst);
    void vpk_fft_twiddle_value_sse2(const float* sine, int32_t sineOrder, int32_t logLen, int32_t idx,
                                    float* re, float* im);
    int32_t* vpk_fft_bitrev_index_table_sse2(int32_t n, int32_t* dst);
    int32_t* vpk_fft_bitrev_tile_tables_sse2(int32_t n, int32_t tileOrder, int32_t* dst);
    int32_t* vpk_fft_bitrev_swap_table_sse2(int32_t order, int32_t* dst);

    // ---- Spec sizes and initialisation (classes 0-1)
    VpStatus vpk_fft_real_spec_sizes_f32_sse2(int32_t order, int32_t flag, uint32_t hint, int32_t* specBytes,
                                              int32_t* initBytes, int32_t* workBytes);
    VpStatus vpk_fft_complex_spec_sizes_c32_sse2(int32_t order, int32_t flag, uint32_t hint,
                                                 int32_t* specBytes, int32_t* initBytes, int32_t* workBytes);
    VpStatus vpk_fft_real_spec_init_f32_sse2(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint,
                                             void* block, void* initBuffer);
    VpStatus vpk_fft_complex_spec_init_c32_sse2(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint,
                                                void* block, void* initBuffer);

    // ---- Small-order kernels (2^0 .. 2^5 points, twiddles as constants)
    // Real kernels work on the packed half spectrum; complex kernels on interleaved (re, im) pairs.
    typedef void (*VpFftKernel)(const float* src, float* dst);
    typedef void (*VpFftScaledKernel)(const float* src, float* dst, float factor);

    // One group per processor-class copy, indexed by order; class 5 has a seventh complex entry.
    struct VpFftRealGroup
    {
        VpFftKernel real[6];
        VpFftScaledKernel realScaled[6];
        VpFftKernel complex[7];
        VpFftScaledKernel complexScaled[7];
    };
    struct VpFftComplexGroup
    {
        VpFftKernel plain[7];
        VpFftScaledKernel scaled[7];
    };
    // Groups in class order: 0-1, 2, 3, 4, 5.
    struct VpFftKernelTable
    {
        VpFftRealGroup realForward[5];
        VpFftRealGroup realInverse[5];
        VpFftComplexGroup complexInverse[5];
        VpFftComplexGroup complexForward[5];
    };
    extern const VpFftKernelTable vp_tab_fft_kernels;

    void vpk_fft_real_order0_f32_sse2(const float* src, float* dst);
    void vpk_fft_real_order1_f32_sse2(const float* src, float* dst);
    void vpk_fft_real_order0_scaled_f32_sse2(const float* src, float* dst, float factor);
    void vpk_fft_real_order1_scaled_f32_sse2(const float* src, float* dst, float factor);
    void vpk_fft_complex_order0_c32_sse2(const float* src, float* dst);
    void vpk_fft_complex_order1_c32_sse2(const float* src, float* dst);
    void vpk_fft_complex_order0_scaled_c32_sse2(const float* src, float* dst, float factor);
    void vpk_fft_complex_order1_scaled_c32_sse2(const float* src, float* dst, float factor);
    void vpk_fft_real_forward_order2_f32_sse2(const float* src, float* dst);
    void vpk_fft_real_forward_order2_scaled_f32_sse2(const float* src, float* dst, float factor);
    void vpk_fft_real_inverse_order2_f32_sse2(const float* src, float* dst);
    void vpk_fft_real_inverse_order2_scaled_f32_sse2(const float* src, float* dst, float factor);
    void vpk_fft_complex_forward_order2_c32_sse2(const float* src, float* dst);
    void vpk_fft_complex_forward_order2_scaled_c32_sse2(const float* src, float* dst, float factor);
    void vpk_fft_complex_inverse_order2_c32_sse2(const float* src, float* dst);
    void vpk_fft_complex_inverse_order2_scaled_c32_sse2(const float* src, float* dst, float factor);
    void vpk_fft_real_forward_order3_f32_sse2(const float* src, float* dst);
    void vpk_fft_real_forward_order3_scaled_f32_sse2(const float* src, float* dst, float factor);
    void vpk_fft_real_inverse_order3_f32_sse2(const float* src, float* dst);
    void vpk_fft_real_inverse_order3_scaled_f32_sse2(const float* src, float* dst, float factor);
    void vpk_fft_complex_forward_order3_c32_sse2(const float* src, float* dst);
    void vpk_fft_complex_forward_order3_scaled_c32_sse2(const float* src, float* dst, float factor);
    void vpk_fft_complex_inverse_order3_c32_sse2(const float* src, float* dst);
    void vpk_fft_complex_inverse_order3_scaled_c32_sse2(const float* src, float* dst, float factor);
    void vpk_fft_real_forward_order4_f32_sse2(const float* src, float* dst);
    void vpk_fft_real_forward_order4_scaled_f32_sse2(const float* src, float* dst, float factor);
    void vpk_fft_real_inverse_order4_f32_sse2(const float* src, float* dst);
    void vpk_fft_real_inverse_order4_scaled_f32_sse2(const float* src, float* dst, float factor);
    void vpk_fft_complex_forward_order4_c32_sse2(const float* src, float* dst);
    void vpk_fft_complex_forward_order4_scaled_c32_sse2(const float* src, float* dst, float factor);
    void vpk_fft_complex_inverse_order4_c32_sse2(const float* src, float* dst);
    void vpk_fft_complex_inverse_order4_scaled_c32_sse2(const float* src, float* dst, float factor);
    void vpk_fft_real_forward_order5_f32_sse2(const float* src, float* dst);
    void vpk_fft_real_forward_order5_scaled_f32_sse2(const float* src, float* dst, float factor);
    void vpk_fft_real_inverse_order5_f32_sse2(const float* src, float* dst);
    void vpk_fft_real_inverse_order5_scaled_f32_sse2(const float* src, float* dst, float factor);
    void vpk_fft_complex_forward_order5_c32_sse2(const float* src, float* dst);
    void vpk_fft_complex_forward_order5_scaled_c32_sse2(const float* src, float* dst, float factor);
    void vpk_fft_complex_inverse_order5_c32_sse2(const float* src, float* dst);
    void vpk_fft_complex_inverse_order5_scaled_c32_sse2(const float* src, float* dst, float factor);

    // ---- Bit reversal
    void vpk_fft_bitrev_inplace_c32_sse2(VpComplexF32* data, int32_t n, const int32_t* indexTable);
    void vpk_fft_bitrev_c32_sse2(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                 const int32_t* indexTable);
    void vpk_fft_bitrev_tile_c32_sse2(VpComplexF32* data, int32_t n, const int32_t* swapTable);
    // The same permutation for the other element widths and the swap-table format; no operation calls
    // these. Index-table kernels: N = 8 or N >= 16 with the table of order log2 N. In place by the swap
    // table: nothing below N = 4. Out of place by the swap table: any N (below 8 no table is read).
    // f32: 4-byte elements; c32 and f64: 8; c64: 16 (interleaved double pairs).
    void vpk_fft_bitrev_inplace_f32_sse2(float* data, int32_t n, const int32_t* indexTable);
    void vpk_fft_bitrev_f32_sse2(const float* src, float* dst, int32_t n, const int32_t* indexTable);
    void vpk_fft_bitrev_inplace_f64_sse2(double* data, int32_t n, const int32_t* indexTable);
    void vpk_fft_bitrev_f64_sse2(const double* src, double* dst, int32_t n, const int32_t* indexTable);
    void vpk_fft_bitrev_inplace_c64_sse2(double* data, int32_t n, const int32_t* indexTable);
    void vpk_fft_bitrev_c64_sse2(const double* src, double* dst, int32_t n, const int32_t* indexTable);
    void vpk_fft_bitrev_tile_f32_sse2(float* data, int32_t n, const int32_t* swapTable);
    void vpk_fft_bitrev_tile_f64_sse2(double* data, int32_t n, const int32_t* swapTable);
    void vpk_fft_bitrev_tile_c64_sse2(double* data, int32_t n, const int32_t* swapTable);
    void vpk_fft_bitrev_swap_inplace_f32_sse2(float* data, int32_t n, const int32_t* swapTable);
    void vpk_fft_bitrev_swap_inplace_c32_sse2(VpComplexF32* data, int32_t n, const int32_t* swapTable);
    void vpk_fft_bitrev_swap_f32_sse2(const float* src, float* dst, int32_t n, const int32_t* swapTable);
    void vpk_fft_bitrev_swap_c32_sse2(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                      const int32_t* swapTable);

    // ---- Medium-order mixed-radix kernels
    // Fused: natural-order input, the bit reversal folded into the first stage. work: 8·n bytes, 16-aligned,
    // used when src == dst or dst is not 16-byte aligned.
    void vpk_fft_mixed_radix_forward_c32_sse2(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                              const float* twiddles, const int32_t* indexTable, void* work);
    void vpk_fft_mixed_radix_inverse_c32_sse2(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                              const float* twiddles, const int32_t* indexTable, void* work);
    // Permuted: bit-reversed input, in place; layout 1 gives interleaved output, anything else block-split.
    void vpk_fft_mixed_radix_forward_permuted_c32_sse2(VpComplexF32* data, int32_t n, const float* twiddles,
                                                       void* work, int32_t layout);
    void vpk_fft_mixed_radix_inverse_permuted_c32_sse2(VpComplexF32* data, int32_t n, const float* twiddles,
                                                       void* work, int32_t layout);

    // ---- Real-spectrum recombination
    // n: complex count N/2 (a multiple of 8, at least 16).
    void vpk_fft_real_forward_post_f32_sse2(float* data, int32_t n, const float* twiddles);
    void vpk_fft_real_inverse_pre_f32_sse2(const float* src, float* dst, int32_t n, const float* twiddles);

    // ---- Large orders
    void vpk_fft_large_forward_c32_sse2(const VpFftSpec* spec, const VpComplexF32* src, VpComplexF32* dst,
                                        int32_t n, void* work);
    void vpk_fft_large_inverse_c32_sse2(const VpFftSpec* spec, const VpComplexF32* src, VpComplexF32* dst,
                                        int32_t n, void* work);
    void vpk_fft_large_forward_step_c32_sse2(const VpFftSpec* spec, VpComplexF32* data, int32_t m,
                                             int32_t depth, void* work);
    void vpk_fft_large_inverse_step_c32_sse2(const VpFftSpec* spec, VpComplexF32* data, int32_t m,
                                             int32_t depth, void* work);
    void vpk_fft_gather_columns_c32_sse2(const VpComplexF32* src, VpComplexF32* dst, int32_t stride,
                                         int32_t rows, int32_t cols);
    void vpk_fft_scatter_columns_c32_sse2(VpComplexF32* dst, const VpComplexF32* src, int32_t stride,
                                          int32_t rows, int32_t cols, int32_t interleave);
    void vpk_fft_gather_columns_split_f32_sse2(const float* re, const float* im, float* dst, int32_t stride,
                                               int32_t rows, int32_t cols);
    void vpk_fft_scatter_columns_split_f32_sse2(float* re, float* im, const float* src, int32_t stride,
                                                int32_t rows, int32_t cols);
    void vpk_fft_radix8_pass_forward_c32_sse2(float* data, float* out, int32_t span, int32_t groups,
                                              const float* twiddles);
    void vpk_fft_radix4_pass_forward_c32_sse2(float* data, float* out, int32_t span, int32_t groups,
                                              const float* twiddles);
    void vpk_fft_radix8_pass_inverse_c32_sse2(float* data, float* out, int32_t span, int32_t groups,
                                              const float* twiddles);
    void vpk_fft_radix4_pass_inverse_c32_sse2(float* data, float* out, int32_t span, int32_t groups,
                                              const float* twiddles);
    void vpk_fft_large_sizes_sse2(int32_t n, int32_t* tablesBytes, int32_t* initBytes, int32_t* workBytes);
    void vpk_fft_large_sizes_step_sse2(int32_t m, int32_t* tablesBytes, int32_t* initBytes,
                                       int32_t* workBytes);
    void* vpk_fft_large_init_sse2(VpFftSpec* spec, int32_t n, const float* sine, int32_t sineOrder,
                                  void* area);
    void* vpk_fft_large_twiddles_sse2(VpFftSpec* spec, int32_t n, const float* sine, int32_t sineOrder,
                                      int32_t depth, void* area);
}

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

// The kernels several classes own a copy of, generated from the FFT kernel list (kernels.txt); their
// prototypes need the record above.
#include "fft/fft_class_kernels.h"
#include "fft/fft_small_kernels.h"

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
    // ---- Tables (the per-class builders are in fft_class_kernels.h)
    extern const float vp_tab_fft_quarter_sine[257];

    void vpk_fft_twiddle_value_sse2(const float* sine, int32_t sineOrder, int32_t logLen, int32_t idx,
                                    float* re, float* im);

    // ---- Small-order kernels (fft_small_kernels.h, from the FFT kernel list)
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

    // ---- Bit reversal (of interleaved complex values: fft_class_kernels.h)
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

    // ---- Large orders: the column moves on separate arrays of real and imaginary parts
    void vpk_fft_gather_columns_split_f32_sse2(const float* re, const float* im, float* dst, int32_t stride,
                                               int32_t rows, int32_t cols);
    void vpk_fft_scatter_columns_split_f32_sse2(float* re, float* im, const float* src, int32_t stride,
                                                int32_t rows, int32_t cols);
}

// Bit-reversal permutations for processor classes 0-1: the bodies classes 2-3 run too, under the names of
// every element width and table format. Elements move as bit patterns, so NaN payloads, signed zeros and
// denormals come through unchanged.
#include "fft/fft_bitrev_body.h"
#include "fft/fft_kernels.h"

namespace
{
// Out of place by the index table, the destination is written in order above this many elements: 512 KiB
// for four- and eight-byte elements; the sixteen-byte kernel keeps the eight-byte element count.
constexpr int32_t kSequentialReads4 = 131072;
constexpr int32_t kSequentialReadsWide = 65536;
} // namespace

extern "C"
{
    // ---- By the index table
    void vpk_fft_bitrev_inplace_c32_sse2(VpComplexF32* data, int32_t n, const int32_t* indexTable)
    {
        vpk::sse2::indexInplace<8>(data, n, indexTable);
    }

    void vpk_fft_bitrev_c32_sse2(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                 const int32_t* indexTable)
    {
        vpk::sse2::indexOutOfPlace<8>(src, dst, n, indexTable, kSequentialReadsWide);
    }

    void vpk_fft_bitrev_inplace_f32_sse2(float* data, int32_t n, const int32_t* indexTable)
    {
        vpk::sse2::indexInplace<4>(data, n, indexTable);
    }

    void vpk_fft_bitrev_f32_sse2(const float* src, float* dst, int32_t n, const int32_t* indexTable)
    {
        vpk::sse2::indexOutOfPlace<4>(src, dst, n, indexTable, kSequentialReads4);
    }

    void vpk_fft_bitrev_inplace_f64_sse2(double* data, int32_t n, const int32_t* indexTable)
    {
        vpk::sse2::indexInplace<8>(data, n, indexTable);
    }

    void vpk_fft_bitrev_f64_sse2(const double* src, double* dst, int32_t n, const int32_t* indexTable)
    {
        vpk::sse2::indexOutOfPlace<8>(src, dst, n, indexTable, kSequentialReadsWide);
    }

    void vpk_fft_bitrev_inplace_c64_sse2(double* data, int32_t n, const int32_t* indexTable)
    {
        vpk::sse2::indexInplace<16>(data, n, indexTable);
    }

    void vpk_fft_bitrev_c64_sse2(const double* src, double* dst, int32_t n, const int32_t* indexTable)
    {
        vpk::sse2::indexOutOfPlace<16>(src, dst, n, indexTable, kSequentialReadsWide);
    }

    // ---- By the swap table, in place
    void vpk_fft_bitrev_tile_c32_sse2(VpComplexF32* data, int32_t n, const int32_t* swapTable)
    {
        vpk::sse2::swapInplace<8>(data, n, swapTable);
    }

    void vpk_fft_bitrev_tile_f32_sse2(float* data, int32_t n, const int32_t* swapTable)
    {
        vpk::sse2::swapInplace<4>(data, n, swapTable);
    }

    void vpk_fft_bitrev_tile_f64_sse2(double* data, int32_t n, const int32_t* swapTable)
    {
        vpk::sse2::swapInplace<8>(data, n, swapTable);
    }

    void vpk_fft_bitrev_tile_c64_sse2(double* data, int32_t n, const int32_t* swapTable)
    {
        vpk::sse2::swapInplace<16>(data, n, swapTable);
    }

    void vpk_fft_bitrev_swap_inplace_f32_sse2(float* data, int32_t n, const int32_t* swapTable)
    {
        vpk::sse2::swapInplace<4>(data, n, swapTable);
    }

    void vpk_fft_bitrev_swap_inplace_c32_sse2(VpComplexF32* data, int32_t n, const int32_t* swapTable)
    {
        vpk::sse2::swapInplace<8>(data, n, swapTable);
    }

    // ---- By the swap table, into another array
    void vpk_fft_bitrev_swap_f32_sse2(const float* src, float* dst, int32_t n, const int32_t* swapTable)
    {
        vpk::sse2::swapOutOfPlace<4>(src, dst, n, swapTable);
    }

    void vpk_fft_bitrev_swap_c32_sse2(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                      const int32_t* swapTable)
    {
        vpk::sse2::swapOutOfPlace<8>(src, dst, n, swapTable);
    }
}

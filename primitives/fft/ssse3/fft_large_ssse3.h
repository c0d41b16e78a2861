// Large-order complex FFT of the class 2 and class 3 kernel sets: the drivers (whole transform from the
// source into the destination), the step functions (one split level of a bit-reversed sub-array, result in
// the block-split layout), the column gather and scatter, the radix-8 and radix-4 column passes, and the
// copy and scaling helpers the class 2 drivers call. The drivers read the spec tables the class's spec init
// writes: bitrev_table (index table, or tile-pair table followed by the tile swap table), twiddles (the leaf
// mixed-radix table) and depth_twiddles[d]. Internal: not part of vp.h.
#pragma once

#include <cstdint>

#include "fft/fft_kernels.h"

namespace vpk::fft
{
// The signatures the class 2-3 large-order pieces share with their class 0-1 counterparts (fft_kernels.h).
using GatherSplit = void(const float* re, const float* im, float* dst, int32_t stride, int32_t rows,
                         int32_t cols);
using ScatterSplit = void(float* re, float* im, const float* src, int32_t stride, int32_t rows, int32_t cols);
using BlockPasses = void(VpComplexF32* data, int32_t length, int32_t block, const float* twiddles,
                         int32_t direction, int32_t strideLimit);
} // namespace vpk::fft

extern "C"
{
    vpk::fft::GatherSplit vpk_fft_gather_split_c32_ssse3, vpk_fft_gather_split_c32_movbe;
    vpk::fft::ScatterSplit vpk_fft_scatter_split_c32_ssse3, vpk_fft_scatter_split_c32_movbe;

    // Class 3's radix-2 block passes for a split of 0 (fft/fft_block_passes.h has the table and stride
    // rules): length/block consecutive transformed blocks of `block` values merged in place into one
    // transform of `length` values (powers of two; nothing when length/block is 1 or less). The direction
    // flag is not read. No order of class 3 has a split of 0: nothing in the library calls them.
    vpk::fft::BlockPasses vpk_fft_radix4_block_forward_c32_movbe, vpk_fft_radix4_block_inverse_c32_movbe;

    // Class 2's byte copy for out-of-place input (its streaming copy): VP_ERR_NULL_PTR, VP_ERR_SIZE for a
    // count below 1, else VP_OK.
    VpStatus vpk_fft_copy_bytes_ssse3(const void* src, void* dst, int32_t bytes);
    // Class 2's multiply by one value: 1 leaves the data alone, 0 zeroes it, any other value (NaN
    // included) multiplies every element. VP_ERR_NULL_PTR, VP_ERR_SIZE for a count below 1, else VP_OK.
    VpStatus vpk_fft_mul_scalar_inplace_f32_ssse3(float value, float* data, int32_t count);
}

// Mixed-radix complex FFT kernels on separate arrays of real and imaginary parts, for every class whose
// medium-order kernels work on interleaved values. They run the class's own interleaved kernels on the
// values gathered into the work buffer, so for the same input and tables they give exactly the bits of
// the interleaved kernels:
//  - fused: natural-order source arrays to destination arrays (the same arrays allowed: every source value
//    is read before the first destination value is written); N = 8 by an unrolled transform that touches
//    neither tables nor work buffer, N >= 16 as a bit reversal followed by the permuted stages;
//  - permuted: arrays in bit-reversed order, result in natural order in the same arrays (N >= 64).
// Work buffer: 8·N bytes, 16-byte aligned, apart from the arrays. Arrays need only 4-byte alignment.
// Internal: not part of vp.h.
#pragma once

#include <cstdint>

#include "fft/fft_kernels.h"

namespace vpk::fft
{
using SplitFused = void(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int32_t n,
                        const float* twiddles, const int32_t* indexTable, void* work);
using SplitPermuted = void(float* re, float* im, int32_t n, const float* twiddles, void* work);
} // namespace vpk::fft

extern "C"
{
    vpk::fft::SplitFused vpk_fft_mixed_radix_forward_split_c32_sse2,
        vpk_fft_mixed_radix_forward_split_c32_ssse3, vpk_fft_mixed_radix_forward_split_c32_movbe;
    vpk::fft::SplitFused vpk_fft_mixed_radix_inverse_split_c32_sse2,
        vpk_fft_mixed_radix_inverse_split_c32_ssse3, vpk_fft_mixed_radix_inverse_split_c32_movbe;
    vpk::fft::SplitPermuted vpk_fft_mixed_radix_forward_permuted_split_c32_sse2,
        vpk_fft_mixed_radix_forward_permuted_split_c32_ssse3,
        vpk_fft_mixed_radix_forward_permuted_split_c32_movbe;
    vpk::fft::SplitPermuted vpk_fft_mixed_radix_inverse_permuted_split_c32_sse2,
        vpk_fft_mixed_radix_inverse_permuted_split_c32_ssse3,
        vpk_fft_mixed_radix_inverse_permuted_split_c32_movbe;
}

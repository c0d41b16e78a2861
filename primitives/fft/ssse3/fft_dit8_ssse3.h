// Eight-way transform kernels of the class 2 and class 3 kernel sets (nothing in the library calls them):
// sub-transform kernels (four residues per call, from interleaved values or separate arrays, into the
// split-by-four working array) and combine kernels (working array to interleaved values or separate
// arrays). M from 64 to 2^19. Class 3 entry points run the same code
// (fft_dit8_class.inc, stamped per class). Internal: not part of vp.h.
#pragma once

#include <cstdint>

namespace vpk::fft
{
using Dit8Subffts = void(const float* src, float* dst, int64_t m, const float* twiddles,
                         const int32_t* indexTable, float* work);
using Dit8SubfftsSplit = void(const float* re, const float* im, float* dst, int64_t m, const float* twiddles,
                              const int32_t* indexTable);
using Dit8Combine = void(const float* w, float* dst, int64_t m, int64_t n, const float* twiddles);
using Dit8CombineSplit = void(const float* w, float* re, float* im, int64_t m, int64_t n,
                              const float* twiddles);
} // namespace vpk::fft

extern "C"
{
    vpk::fft::Dit8Subffts vpk_fft_dit8_subffts_forward_c32_ssse3, vpk_fft_dit8_subffts_forward_c32_movbe;
    vpk::fft::Dit8Subffts vpk_fft_dit8_subffts_inverse_c32_ssse3, vpk_fft_dit8_subffts_inverse_c32_movbe;
    vpk::fft::Dit8SubfftsSplit vpk_fft_dit8_subffts_forward_split_c32_ssse3,
        vpk_fft_dit8_subffts_forward_split_c32_movbe;
    vpk::fft::Dit8SubfftsSplit vpk_fft_dit8_subffts_inverse_split_c32_ssse3,
        vpk_fft_dit8_subffts_inverse_split_c32_movbe;
    vpk::fft::Dit8Combine vpk_fft_dit8_combine_forward_c32_ssse3, vpk_fft_dit8_combine_forward_c32_movbe;
    vpk::fft::Dit8Combine vpk_fft_dit8_combine_inverse_c32_ssse3, vpk_fft_dit8_combine_inverse_c32_movbe;
    vpk::fft::Dit8CombineSplit vpk_fft_dit8_combine_forward_split_c32_ssse3,
        vpk_fft_dit8_combine_forward_split_c32_movbe;
    vpk::fft::Dit8CombineSplit vpk_fft_dit8_combine_inverse_split_c32_ssse3,
        vpk_fft_dit8_combine_inverse_split_c32_movbe;
}

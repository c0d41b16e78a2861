// Bit-reversal permutations of the class 2 and class 3 FFT kernel sets: element x of an array of N = 2^n
// elements moves to position rev_n(x). Two schemes, driven by the tables the spec builders write:
//  - index table (entry j = 8 rev_(n-4)(j)): blocks of four elements in each quarter, exchanged with the
//    partner block and transposed 4 x 4; defined for N = 8 and N >= 16;
//  - swap table (pairs (4k, 4k'), 0, self-reversed 4k, 0): pairs of middle indices of the two halves;
//    defined for N >= 4 (the out-of-place forms also for N = 1 and 2).
// The class 3 members are the same code as the class 2 ones (fft_bitrev_class.inc, stamped per class).
// Elements move as bit patterns (NaN payloads and signed zeros come through unchanged); any alignment of the
// element size or finer is accepted. Internal: not part of vp.h.
#pragma once

#include <cstdint>

#include "vp.h"

namespace vpk::fft
{
// By the index table or the swap table (`table`), in place or from src into dst, for any element type of
// their width (the complex float32 forms are in fft_class_kernels.h).
using BitrevInplace = void(void* data, int32_t n, const int32_t* table);
using BitrevOutOfPlace = void(const void* src, void* dst, int32_t n, const int32_t* table);
} // namespace vpk::fft

extern "C"
{
    vpk::fft::BitrevInplace vpk_fft_bitrev_inplace_x32_ssse3, vpk_fft_bitrev_inplace_x32_movbe;
    vpk::fft::BitrevInplace vpk_fft_bitrev_inplace_x64_ssse3, vpk_fft_bitrev_inplace_x64_movbe;
    vpk::fft::BitrevInplace vpk_fft_bitrev_inplace_x128_ssse3, vpk_fft_bitrev_inplace_x128_movbe;
    vpk::fft::BitrevInplace vpk_fft_bitrev_swap_inplace_x32_ssse3, vpk_fft_bitrev_swap_inplace_x32_movbe;
    vpk::fft::BitrevInplace vpk_fft_bitrev_swap_inplace_x32_alt_ssse3,
        vpk_fft_bitrev_swap_inplace_x32_alt_movbe;
    vpk::fft::BitrevInplace vpk_fft_bitrev_swap_inplace_x64_ssse3, vpk_fft_bitrev_swap_inplace_x64_movbe;
    vpk::fft::BitrevInplace vpk_fft_bitrev_swap_inplace_x64_alt_ssse3,
        vpk_fft_bitrev_swap_inplace_x64_alt_movbe;
    vpk::fft::BitrevInplace vpk_fft_bitrev_swap_inplace_x128_ssse3, vpk_fft_bitrev_swap_inplace_x128_movbe;
    vpk::fft::BitrevOutOfPlace vpk_fft_bitrev_x32_ssse3, vpk_fft_bitrev_x32_movbe;
    vpk::fft::BitrevOutOfPlace vpk_fft_bitrev_x64_ssse3, vpk_fft_bitrev_x64_movbe;
    vpk::fft::BitrevOutOfPlace vpk_fft_bitrev_x128_ssse3, vpk_fft_bitrev_x128_movbe;
    vpk::fft::BitrevOutOfPlace vpk_fft_bitrev_swap_x32_ssse3, vpk_fft_bitrev_swap_x32_movbe;
    vpk::fft::BitrevOutOfPlace vpk_fft_bitrev_swap_x64_ssse3, vpk_fft_bitrev_swap_x64_movbe;
}

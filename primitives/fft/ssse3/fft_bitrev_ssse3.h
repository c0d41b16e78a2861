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

extern "C"
{
    void vpk_fft_bitrev_inplace_c32_ssse3(VpComplexF32* data, int32_t n, const int32_t* indexTable);
    void vpk_fft_bitrev_c32_ssse3(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                  const int32_t* indexTable);
    void vpk_fft_bitrev_tile_c32_ssse3(VpComplexF32* data, int32_t n, const int32_t* swapTable);
    void vpk_fft_bitrev_inplace_x32_ssse3(void* data, int32_t n, const int32_t* indexTable);
    void vpk_fft_bitrev_x32_ssse3(const void* src, void* dst, int32_t n, const int32_t* indexTable);
    void vpk_fft_bitrev_inplace_x64_ssse3(void* data, int32_t n, const int32_t* indexTable);
    void vpk_fft_bitrev_x64_ssse3(const void* src, void* dst, int32_t n, const int32_t* indexTable);
    void vpk_fft_bitrev_inplace_x128_ssse3(void* data, int32_t n, const int32_t* indexTable);
    void vpk_fft_bitrev_x128_ssse3(const void* src, void* dst, int32_t n, const int32_t* indexTable);
    void vpk_fft_bitrev_swap_inplace_x32_ssse3(void* data, int32_t n, const int32_t* swapTable);
    void vpk_fft_bitrev_swap_inplace_x32_alt_ssse3(void* data, int32_t n, const int32_t* swapTable);
    void vpk_fft_bitrev_swap_inplace_x64_ssse3(void* data, int32_t n, const int32_t* swapTable);
    void vpk_fft_bitrev_swap_inplace_x64_alt_ssse3(void* data, int32_t n, const int32_t* swapTable);
    void vpk_fft_bitrev_swap_inplace_x128_ssse3(void* data, int32_t n, const int32_t* swapTable);
    void vpk_fft_bitrev_swap_x32_ssse3(const void* src, void* dst, int32_t n, const int32_t* swapTable);
    void vpk_fft_bitrev_swap_x64_ssse3(const void* src, void* dst, int32_t n, const int32_t* swapTable);
    decltype(vpk_fft_bitrev_inplace_c32_ssse3) vpk_fft_bitrev_inplace_c32_movbe;
    decltype(vpk_fft_bitrev_c32_ssse3) vpk_fft_bitrev_c32_movbe;
    decltype(vpk_fft_bitrev_tile_c32_ssse3) vpk_fft_bitrev_tile_c32_movbe;
    decltype(vpk_fft_bitrev_inplace_x32_ssse3) vpk_fft_bitrev_inplace_x32_movbe;
    decltype(vpk_fft_bitrev_x32_ssse3) vpk_fft_bitrev_x32_movbe;
    decltype(vpk_fft_bitrev_inplace_x64_ssse3) vpk_fft_bitrev_inplace_x64_movbe;
    decltype(vpk_fft_bitrev_x64_ssse3) vpk_fft_bitrev_x64_movbe;
    decltype(vpk_fft_bitrev_inplace_x128_ssse3) vpk_fft_bitrev_inplace_x128_movbe;
    decltype(vpk_fft_bitrev_x128_ssse3) vpk_fft_bitrev_x128_movbe;
    decltype(vpk_fft_bitrev_swap_inplace_x32_ssse3) vpk_fft_bitrev_swap_inplace_x32_movbe;
    decltype(vpk_fft_bitrev_swap_inplace_x32_alt_ssse3) vpk_fft_bitrev_swap_inplace_x32_alt_movbe;
    decltype(vpk_fft_bitrev_swap_inplace_x64_ssse3) vpk_fft_bitrev_swap_inplace_x64_movbe;
    decltype(vpk_fft_bitrev_swap_inplace_x64_alt_ssse3) vpk_fft_bitrev_swap_inplace_x64_alt_movbe;
    decltype(vpk_fft_bitrev_swap_inplace_x128_ssse3) vpk_fft_bitrev_swap_inplace_x128_movbe;
    decltype(vpk_fft_bitrev_swap_x32_ssse3) vpk_fft_bitrev_swap_x32_movbe;
    decltype(vpk_fft_bitrev_swap_x64_ssse3) vpk_fft_bitrev_swap_x64_movbe;
}

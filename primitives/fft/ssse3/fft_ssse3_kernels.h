// The FFT kernel sets of processor classes 2 and 3 (four-lane vectors): the declarations of their table
// builders, spec records and kernels (their order plans are in fft_plans.h). Both classes run the same
// algorithms on the same table formats; they differ in the orders at which each algorithm takes over. Code
// both classes run is compiled once, in _ssse3 objects; the class-3 entry points carry the _movbe tag.
// Internal: not part of vp.h.
#pragma once

#include <cstdint>

#include "fft/fft_kernels.h"

namespace vpk::ssse3
{
namespace
{
// The header the class 2-3 records reserve ahead of their tables (the struct itself needs less); it is
// cleared whole, and the first table starts right after it.
inline constexpr int32_t kHeaderBytes = 136;
} // namespace
} // namespace vpk::ssse3

extern "C"
{
    // Classes 2 and 3 take the arguments of their class 0-1 counterparts; the step sizes of the large-order
    // driver also take the recursion depth.
    decltype(vpk_fft_sine_table_sse2) vpk_fft_sine_table_ssse3, vpk_fft_sine_table_movbe;
    decltype(vpk_fft_real_forward_twiddles_sse2) vpk_fft_real_forward_twiddles_ssse3,
        vpk_fft_real_forward_twiddles_movbe;
    decltype(vpk_fft_real_inverse_twiddles_sse2) vpk_fft_real_inverse_twiddles_ssse3,
        vpk_fft_real_inverse_twiddles_movbe;
    decltype(vpk_fft_large_sizes_sse2) vpk_fft_large_sizes_ssse3, vpk_fft_large_sizes_movbe;
    void vpk_fft_large_sizes_step_ssse3(int32_t m, int32_t depth, int32_t* tablesBytes, int32_t* initBytes,
                                        int32_t* workBytes);
    decltype(vpk_fft_large_sizes_step_ssse3) vpk_fft_large_sizes_step_movbe;
    decltype(vpk_fft_large_init_sse2) vpk_fft_large_init_ssse3, vpk_fft_large_init_movbe;
    decltype(vpk_fft_large_twiddles_sse2) vpk_fft_large_twiddles_ssse3, vpk_fft_large_twiddles_movbe;
    decltype(vpk_fft_real_spec_sizes_f32_sse2) vpk_fft_real_spec_sizes_f32_ssse3,
        vpk_fft_real_spec_sizes_f32_movbe;
    decltype(vpk_fft_complex_spec_sizes_c32_sse2) vpk_fft_complex_spec_sizes_c32_ssse3,
        vpk_fft_complex_spec_sizes_c32_movbe;
    decltype(vpk_fft_real_spec_init_f32_sse2) vpk_fft_real_spec_init_f32_ssse3,
        vpk_fft_real_spec_init_f32_movbe;
    decltype(vpk_fft_complex_spec_init_c32_sse2) vpk_fft_complex_spec_init_c32_ssse3,
        vpk_fft_complex_spec_init_c32_movbe;
    decltype(vpk_fft_mixed_radix_forward_c32_sse2) vpk_fft_mixed_radix_forward_c32_ssse3,
        vpk_fft_mixed_radix_forward_c32_movbe;
    decltype(vpk_fft_mixed_radix_inverse_c32_sse2) vpk_fft_mixed_radix_inverse_c32_ssse3,
        vpk_fft_mixed_radix_inverse_c32_movbe;
    // The same with every output multiplied by factor as the last stage stores it.
    void vpk_fft_mixed_radix_forward_scaled_c32_ssse3(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                                      const float* twiddles, const int32_t* indexTable,
                                                      void* work, float factor);
    decltype(vpk_fft_mixed_radix_forward_scaled_c32_ssse3) vpk_fft_mixed_radix_forward_scaled_c32_movbe,
        vpk_fft_mixed_radix_inverse_scaled_c32_ssse3, vpk_fft_mixed_radix_inverse_scaled_c32_movbe;
    decltype(vpk_fft_mixed_radix_forward_permuted_c32_sse2) vpk_fft_mixed_radix_forward_permuted_c32_ssse3,
        vpk_fft_mixed_radix_forward_permuted_c32_movbe;
    decltype(vpk_fft_mixed_radix_inverse_permuted_c32_sse2) vpk_fft_mixed_radix_inverse_permuted_c32_ssse3,
        vpk_fft_mixed_radix_inverse_permuted_c32_movbe;
    decltype(vpk_fft_real_forward_post_f32_sse2) vpk_fft_real_forward_post_f32_ssse3,
        vpk_fft_real_forward_post_f32_movbe;
    decltype(vpk_fft_real_inverse_pre_f32_sse2) vpk_fft_real_inverse_pre_f32_ssse3,
        vpk_fft_real_inverse_pre_f32_movbe;

    // Unrolled kernels: complex of orders 2 to 5, real of orders 3 to 5 (any float alignment, in place or
    // not).
    decltype(vpk_fft_complex_forward_order2_c32_sse2) vpk_fft_complex_forward_order2_c32_ssse3,
        vpk_fft_complex_forward_order2_c32_movbe;
    decltype(vpk_fft_complex_forward_order2_scaled_c32_sse2) vpk_fft_complex_forward_order2_scaled_c32_ssse3,
        vpk_fft_complex_forward_order2_scaled_c32_movbe;
    decltype(vpk_fft_complex_inverse_order2_c32_sse2) vpk_fft_complex_inverse_order2_c32_ssse3,
        vpk_fft_complex_inverse_order2_c32_movbe;
    decltype(vpk_fft_complex_inverse_order2_scaled_c32_sse2) vpk_fft_complex_inverse_order2_scaled_c32_ssse3,
        vpk_fft_complex_inverse_order2_scaled_c32_movbe;
    decltype(vpk_fft_complex_forward_order3_c32_sse2) vpk_fft_complex_forward_order3_c32_ssse3,
        vpk_fft_complex_forward_order3_c32_movbe;
    decltype(vpk_fft_complex_forward_order3_scaled_c32_sse2) vpk_fft_complex_forward_order3_scaled_c32_ssse3,
        vpk_fft_complex_forward_order3_scaled_c32_movbe;
    decltype(vpk_fft_complex_inverse_order3_c32_sse2) vpk_fft_complex_inverse_order3_c32_ssse3,
        vpk_fft_complex_inverse_order3_c32_movbe;
    decltype(vpk_fft_complex_inverse_order3_scaled_c32_sse2) vpk_fft_complex_inverse_order3_scaled_c32_ssse3,
        vpk_fft_complex_inverse_order3_scaled_c32_movbe;
    decltype(vpk_fft_complex_forward_order4_c32_sse2) vpk_fft_complex_forward_order4_c32_ssse3,
        vpk_fft_complex_forward_order4_c32_movbe;
    decltype(vpk_fft_complex_forward_order4_scaled_c32_sse2) vpk_fft_complex_forward_order4_scaled_c32_ssse3,
        vpk_fft_complex_forward_order4_scaled_c32_movbe;
    decltype(vpk_fft_complex_inverse_order4_c32_sse2) vpk_fft_complex_inverse_order4_c32_ssse3,
        vpk_fft_complex_inverse_order4_c32_movbe;
    decltype(vpk_fft_complex_inverse_order4_scaled_c32_sse2) vpk_fft_complex_inverse_order4_scaled_c32_ssse3,
        vpk_fft_complex_inverse_order4_scaled_c32_movbe;
    decltype(vpk_fft_complex_forward_order5_c32_sse2) vpk_fft_complex_forward_order5_c32_ssse3,
        vpk_fft_complex_forward_order5_c32_movbe;
    decltype(vpk_fft_complex_forward_order5_scaled_c32_sse2) vpk_fft_complex_forward_order5_scaled_c32_ssse3,
        vpk_fft_complex_forward_order5_scaled_c32_movbe;
    decltype(vpk_fft_complex_inverse_order5_c32_sse2) vpk_fft_complex_inverse_order5_c32_ssse3,
        vpk_fft_complex_inverse_order5_c32_movbe;
    decltype(vpk_fft_complex_inverse_order5_scaled_c32_sse2) vpk_fft_complex_inverse_order5_scaled_c32_ssse3,
        vpk_fft_complex_inverse_order5_scaled_c32_movbe;
    decltype(vpk_fft_real_forward_order3_f32_sse2) vpk_fft_real_forward_order3_f32_ssse3,
        vpk_fft_real_forward_order3_f32_movbe;
    decltype(vpk_fft_real_forward_order3_scaled_f32_sse2) vpk_fft_real_forward_order3_scaled_f32_ssse3,
        vpk_fft_real_forward_order3_scaled_f32_movbe;
    decltype(vpk_fft_real_inverse_order3_f32_sse2) vpk_fft_real_inverse_order3_f32_ssse3,
        vpk_fft_real_inverse_order3_f32_movbe;
    decltype(vpk_fft_real_inverse_order3_scaled_f32_sse2) vpk_fft_real_inverse_order3_scaled_f32_ssse3,
        vpk_fft_real_inverse_order3_scaled_f32_movbe;
    decltype(vpk_fft_real_forward_order4_f32_sse2) vpk_fft_real_forward_order4_f32_ssse3,
        vpk_fft_real_forward_order4_f32_movbe;
    decltype(vpk_fft_real_forward_order4_scaled_f32_sse2) vpk_fft_real_forward_order4_scaled_f32_ssse3,
        vpk_fft_real_forward_order4_scaled_f32_movbe;
    decltype(vpk_fft_real_inverse_order4_f32_sse2) vpk_fft_real_inverse_order4_f32_ssse3,
        vpk_fft_real_inverse_order4_f32_movbe;
    decltype(vpk_fft_real_inverse_order4_scaled_f32_sse2) vpk_fft_real_inverse_order4_scaled_f32_ssse3,
        vpk_fft_real_inverse_order4_scaled_f32_movbe;
    decltype(vpk_fft_real_forward_order5_f32_sse2) vpk_fft_real_forward_order5_f32_ssse3,
        vpk_fft_real_forward_order5_f32_movbe;
    decltype(vpk_fft_real_forward_order5_scaled_f32_sse2) vpk_fft_real_forward_order5_scaled_f32_ssse3,
        vpk_fft_real_forward_order5_scaled_f32_movbe;
    decltype(vpk_fft_real_inverse_order5_f32_sse2) vpk_fft_real_inverse_order5_f32_ssse3,
        vpk_fft_real_inverse_order5_f32_movbe;
    decltype(vpk_fft_real_inverse_order5_scaled_f32_sse2) vpk_fft_real_inverse_order5_scaled_f32_ssse3,
        vpk_fft_real_inverse_order5_scaled_f32_movbe;
    decltype(vpk_fft_complex_order1_c32_sse2) vpk_fft_complex_order1_c32_movbe;
    decltype(vpk_fft_complex_order1_scaled_c32_sse2) vpk_fft_complex_order1_scaled_c32_movbe;

    // Class 3's copies of the shared index, tile and swap table builders (class 2 uses the _sse2 ones).
    decltype(vpk_fft_bitrev_index_table_sse2) vpk_fft_bitrev_index_table_movbe;
    decltype(vpk_fft_bitrev_tile_tables_sse2) vpk_fft_bitrev_tile_tables_movbe;
    decltype(vpk_fft_bitrev_swap_table_sse2) vpk_fft_bitrev_swap_table_movbe;
    decltype(vpk_fft_mixed_radix_twiddles_sse2) vpk_fft_mixed_radix_twiddles_movbe;
    VpStatus vpk_fft_zero_f32_ssse3(void* dst, int32_t bytes);
}

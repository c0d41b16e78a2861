// FFT kernel sets: which kernels one processor class's FFT runs and up to which orders, as named members
// that the transform driver (fft_driver.h) reads. A class that gets kernels of its own gets a set here and
// names it in its wiring (core/class_wiring.h); until then it names the class 0-1 set.
#pragma once

#include "fft/fft_kernels.h"
#include "fft/sse41_avx/fft_wide_kernels.h"
#include "fft/ssse3/fft_bitrev_ssse3.h"
#include "fft/ssse3/fft_large_ssse3.h"
#include "fft/ssse3/fft_ssse3_kernels.h"

namespace vpk::fft
{
// Internal linkage: the sets are read at compile time and leave no symbol behind.
namespace
{
// The class 0-1 kernels (fft_*_sse2.cpp), built for the x86-64 baseline.
struct Sse2KernelSet
{
    // Its groups of unrolled small-order kernels in vp_tab_fft_kernels.
    static constexpr int kTableGroup = 0;
    // Complex orders up to kSmallComplexMax run the unrolled kernels, up to kFusedMax the fused mixed-radix
    // kernels; kPermutedOrder has a separate bit reversal before the permuted stages; above it the large
    // driver runs (and scales by itself).
    static constexpr int32_t kSmallComplexMax = 5;
    static constexpr int32_t kFusedMax = 15;
    static constexpr int32_t kPermutedOrder = 16;

    static constexpr auto mixedForward = vpk_fft_mixed_radix_forward_c32_sse2;
    static constexpr auto mixedInverse = vpk_fft_mixed_radix_inverse_c32_sse2;
    static constexpr auto bitrevInplace = vpk_fft_bitrev_inplace_c32_sse2;
    static constexpr auto bitrev = vpk_fft_bitrev_c32_sse2;
    static constexpr auto permutedForward = vpk_fft_mixed_radix_forward_permuted_c32_sse2;
    static constexpr auto permutedInverse = vpk_fft_mixed_radix_inverse_permuted_c32_sse2;
    static constexpr auto largeForward = vpk_fft_large_forward_c32_sse2;
    static constexpr auto largeInverse = vpk_fft_large_inverse_c32_sse2;
    static constexpr auto realForwardPost = vpk_fft_real_forward_post_f32_sse2;
    static constexpr auto realInversePre = vpk_fft_real_inverse_pre_f32_sse2;
};

// Classes 4 and 5: kernels of their own (fft/sse41_avx/). The fused mixed-radix kernels run every order
// between the unrolled ones and the large driver (no separate permuted order); real orders up to 4 run the
// real kernels, and above, the complex kernels of order m - 1 with the class's recombination.
struct Sse41KernelSet
{
    static constexpr int kTableGroup = 3;
    static constexpr int32_t kSmallComplexMax = vpk::wide::Class4Plan::kSmallComplexMax;
    static constexpr int32_t kFusedMax = vpk::wide::Class4Plan::kMixedMax;
    static constexpr int32_t kPermutedOrder = -1;

    static constexpr auto mixedForward = vpk_fft_mixed_radix_forward_c32_sse41;
    static constexpr auto mixedInverse = vpk_fft_mixed_radix_inverse_c32_sse41;
    static constexpr auto bitrevInplace = vpk_fft_bitrev_inplace_c32_sse41;
    static constexpr auto bitrev = vpk_fft_bitrev_c32_sse41;
    static constexpr auto permutedForward = vpk_fft_mixed_radix_forward_permuted_c32_sse41;
    static constexpr auto permutedInverse = vpk_fft_mixed_radix_inverse_permuted_c32_sse41;
    static constexpr auto largeForward = vpk_fft_large_forward_c32_sse41;
    static constexpr auto largeInverse = vpk_fft_large_inverse_c32_sse41;
    static constexpr auto realForwardPost = vpk_fft_real_forward_post_f32_sse41;
    static constexpr auto realInversePre = vpk_fft_real_inverse_pre_f32_sse41;
};
struct AvxKernelSet
{
    static constexpr int kTableGroup = 4;
    static constexpr int32_t kSmallComplexMax = vpk::wide::Class5Plan::kSmallComplexMax;
    static constexpr int32_t kFusedMax = vpk::wide::Class5Plan::kMixedMax;
    static constexpr int32_t kPermutedOrder = -1;

    static constexpr auto mixedForward = vpk_fft_mixed_radix_forward_c32_avx;
    static constexpr auto mixedInverse = vpk_fft_mixed_radix_inverse_c32_avx;
    static constexpr auto bitrevInplace = vpk_fft_bitrev_inplace_c32_avx;
    static constexpr auto bitrev = vpk_fft_bitrev_c32_avx;
    static constexpr auto permutedForward = vpk_fft_mixed_radix_forward_permuted_c32_avx;
    static constexpr auto permutedInverse = vpk_fft_mixed_radix_inverse_permuted_c32_avx;
    static constexpr auto largeForward = vpk_fft_large_forward_c32_avx;
    static constexpr auto largeInverse = vpk_fft_large_inverse_c32_avx;
    static constexpr auto realForwardPost = vpk_fft_real_forward_post_f32_avx;
    static constexpr auto realInversePre = vpk_fft_real_inverse_pre_f32_avx;
};

// Class 2: its own kernels and order ranges throughout (group 1 of vp_tab_fft_kernels).
struct Ssse3KernelSet
{
    using Plan = vpk::ssse3::Class2Plan;
    static constexpr int kTableGroup = 1;
    static constexpr int32_t kSmallComplexMax = 5;
    static constexpr int32_t kFusedMax = Plan::kFusedMax;
    static constexpr int32_t kPermutedOrder = Plan::kPermutedOrder;

    static constexpr auto mixedForward = vpk_fft_mixed_radix_forward_c32_ssse3;
    static constexpr auto mixedInverse = vpk_fft_mixed_radix_inverse_c32_ssse3;
    static constexpr auto bitrevInplace = vpk_fft_bitrev_inplace_c32_ssse3;
    static constexpr auto bitrev = vpk_fft_bitrev_c32_ssse3;
    static constexpr auto permutedForward = vpk_fft_mixed_radix_forward_permuted_c32_ssse3;
    static constexpr auto permutedInverse = vpk_fft_mixed_radix_inverse_permuted_c32_ssse3;
    static constexpr auto largeForward = vpk_fft_large_forward_c32_ssse3;
    static constexpr auto largeInverse = vpk_fft_large_inverse_c32_ssse3;
    static constexpr auto realForwardPost = vpk_fft_real_forward_post_f32_ssse3;
    static constexpr auto realInversePre = vpk_fft_real_inverse_pre_f32_ssse3;
};

// Class 3 (group 2): the same algorithms, which take over at lower orders. The FIR filters of classes 2
// and 3 run this set too.
struct MovbeKernelSet
{
    using Plan = vpk::ssse3::Class3Plan;
    static constexpr int kTableGroup = 2;
    static constexpr int32_t kSmallComplexMax = 5;
    static constexpr int32_t kFusedMax = Plan::kFusedMax;
    static constexpr int32_t kPermutedOrder = Plan::kPermutedOrder;

    static constexpr auto mixedForward = vpk_fft_mixed_radix_forward_c32_movbe;
    static constexpr auto mixedInverse = vpk_fft_mixed_radix_inverse_c32_movbe;
    static constexpr auto bitrevInplace = vpk_fft_bitrev_inplace_c32_movbe;
    static constexpr auto bitrev = vpk_fft_bitrev_c32_movbe;
    static constexpr auto permutedForward = vpk_fft_mixed_radix_forward_permuted_c32_movbe;
    static constexpr auto permutedInverse = vpk_fft_mixed_radix_inverse_permuted_c32_movbe;
    static constexpr auto largeForward = vpk_fft_large_forward_c32_movbe;
    static constexpr auto largeInverse = vpk_fft_large_inverse_c32_movbe;
    static constexpr auto realForwardPost = vpk_fft_real_forward_post_f32_movbe;
    static constexpr auto realInversePre = vpk_fft_real_inverse_pre_f32_movbe;
};
} // namespace
} // namespace vpk::fft

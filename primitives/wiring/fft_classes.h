// One FftClass trait per processor class: its order plan (the thresholds of every kernel kind and of the
// large driver), its group of unrolled small-order kernels (plain and scaled, by order, in
// vp_tab_fft_kernels, and where its scaled ones apply the factor), its kernel set (the members the transform
// driver, fft_driver.h, calls), the scaling and copy its large driver runs, its record layout (what
// fft/fft_records.cpp builds for it) and its create and free operations. The wiring table
// (wiring/class_wiring.h) names a class's trait; a class whose FIR runs another class's FFT names that one
// too.
#pragma once

#include "core/class_name.h"
#include "core/dispatch_tables.h"
#include "fft/fft_kernels.h"
#include "fft/fft_codelets.h"
#include "fft/fft_common.h"
#include "fft/fft_records.h"
#include "fft/sse41_avx/fft_wide_kernels.h"
#include "fft/ssse3/fft_bitrev_ssse3.h"
#include "fft/ssse3/fft_large_ssse3.h"
#include "fft/ssse3/fft_ssse3_kernels.h"

namespace vpk::fft
{
// Internal linkage: the traits are read at compile time and leave no symbol behind.
namespace
{
// Complex orders up to Plan::kSmallComplexMax run the unrolled kernels (table group kTableGroup), up to
// kFusedMax the fused mixed-radix kernels; kPermutedOrder has a separate bit reversal before the permuted
// stages; above, the large driver runs (and scales by itself). Real orders up to 4 run the real unrolled
// kernels, and above, the complex path of order m - 1 with the class's recombination.

// A class's record layout: its tables, header, the slack after a mixed-radix table, and its own zeroing and
// allocator; the order ranges come from its plan.
template <class Plan>
constexpr RecordLayout recordsOf(const TableLayout& tables, int32_t headerBytes, int32_t mixedTableSlack,
                                 VpStatus (*zeroBytes)(void*, int32_t), void* (*alloc)(int32_t),
                                 void (*release)(void*))
{
    return {tables, headerBytes, Plan::kSmallComplexMax, Plan::kLargeFrom - 1, mixedTableSlack, zeroBytes,
            alloc,  release};
}

// Classes 0-1 (fft_*_sse2.cpp), built for the x86-64 baseline.
struct Class01
{
    using Plan = BaselinePlan;
    static constexpr BinZeroSum kBinZeroSum = BinZeroSum::RealFirst;
    static constexpr int kTableGroup = 0;
    // The kernels its transform driver calls.
    static constexpr auto mixedForward = vpk_fft_mixed_radix_forward_c32_sse2;
    static constexpr auto mixedInverse = vpk_fft_mixed_radix_inverse_c32_sse2;
    static constexpr auto bitrevInplace = vpk_fft_bitrev_inplace_c32_sse2;
    static constexpr auto bitrev = vpk_fft_bitrev_c32_sse2;
    static constexpr auto bitrevTile = vpk_fft_bitrev_tile_c32_sse2;
    static constexpr auto permutedForward = vpk_fft_mixed_radix_forward_permuted_c32_sse2;
    static constexpr auto permutedInverse = vpk_fft_mixed_radix_inverse_permuted_c32_sse2;
    static constexpr auto largeForward = vpk_fft_large_forward_c32_sse2;
    static constexpr auto largeInverse = vpk_fft_large_inverse_c32_sse2;
    static constexpr auto realForwardPost = vpk_fft_real_forward_post_f32_sse2;
    static constexpr auto realInversePre = vpk_fft_real_inverse_pre_f32_sse2;
    static constexpr auto realCreate = vp_fft_real_create_f32_sse2;
    // The scaling and copy its large driver runs.
    static constexpr auto mulScalar = vp_mul_scalar_inplace_f32_sse2;
    static constexpr auto copyBytes = vp_copy_bytes_sse2;
    // The radix-8 products of its mixed-radix kernels scale by c, then combine the parts.
    static constexpr auto kMixedRadixRot8 = vpk::VP_CLASS_NS::Rot8::ScaleFirst;
    using RecombineOrder = vpk::VP_CLASS_NS::CompilerOrder; // the recombination's inverse-sum operand order
    static constexpr auto realFree = vp_fft_real_free_f32_sse2;
    static constexpr RecordLayout kRecords = recordsOf<Plan>(
        kBaselineTables, kFftHeaderBytes, 8, vp_zero_bytes_sse2, vp_malloc_sse2, vp_free_sse2);
};

// Class 2 (fft/ssse3/): its own kernels and order ranges throughout.
struct Class2
{
    using Plan = Class2Plan;
    static constexpr BinZeroSum kBinZeroSum = BinZeroSum::RealFirst;
    static constexpr int kTableGroup = 1;
    // The kernels its transform driver calls.
    static constexpr auto mixedForward = vpk_fft_mixed_radix_forward_c32_ssse3;
    static constexpr auto mixedInverse = vpk_fft_mixed_radix_inverse_c32_ssse3;
    static constexpr auto bitrevInplace = vpk_fft_bitrev_inplace_c32_ssse3;
    static constexpr auto bitrev = vpk_fft_bitrev_c32_ssse3;
    static constexpr auto bitrevTile = vpk_fft_bitrev_tile_c32_ssse3;
    static constexpr auto permutedForward = vpk_fft_mixed_radix_forward_permuted_c32_ssse3;
    static constexpr auto permutedInverse = vpk_fft_mixed_radix_inverse_permuted_c32_ssse3;
    static constexpr auto largeForward = vpk_fft_large_forward_c32_ssse3;
    static constexpr auto largeInverse = vpk_fft_large_inverse_c32_ssse3;
    static constexpr auto realForwardPost = vpk_fft_real_forward_post_f32_ssse3;
    static constexpr auto realInversePre = vpk_fft_real_inverse_pre_f32_ssse3;
    static constexpr auto realCreate = vp_fft_real_create_f32_ssse3;
    // Its full mixed-radix kernels that scale as their last stage stores: the driver then runs no
    // scaling pass of its own after them.
    static constexpr auto mixedForwardScaled = vpk_fft_mixed_radix_forward_scaled_c32_ssse3;
    static constexpr auto mixedInverseScaled = vpk_fft_mixed_radix_inverse_scaled_c32_ssse3;
    // The radix-8 products of its mixed-radix kernels combine the parts, then scale by c.
    static constexpr auto kMixedRadixRot8 = vpk::VP_CLASS_NS::Rot8::CombineFirst;
    static constexpr auto mulScalar = vpk_fft_mul_scalar_inplace_f32_ssse3;
    static constexpr auto copyBytes = vpk_fft_copy_bytes_ssse3;
    // Where its scaled 16- and 32-point unrolled complex kernels (fft_small_class.inc) apply the factor
    // (class 4's places: the same arithmetic sequence).
    static constexpr ScaleAt kScale16 = ScaleAt::Middle;
    static constexpr ScaleAt kScale32 = ScaleAt::Outputs;
    // Its real-spectrum recombination's inverse sums take their operands in the order written.
    using RecombineOrder = vpk::VP_CLASS_NS::WrittenOrder;
    static constexpr auto realFree = vp_fft_real_free_f32_sse2;
    // Class 2 clears with its own byte zeroing (a class object calls no code of a higher class, so not the
    // class-3 one, whose bytes it would write the same) and allocates through the class 0-1 allocator.
    static constexpr RecordLayout kRecords = recordsOf<Plan>(
        kClass2Tables, ssse3::kHeaderBytes, 8, vp_zero_bytes_ssse3, vp_malloc_sse2, vp_free_sse2);
};

// Class 3: the class-2 algorithms, which take over at lower orders. The FIR filters of classes 2 and 3 run
// this set too, so its code is built in class-2 objects under class-3 names.
struct Class3
{
    using Plan = Class3Plan;
    static constexpr BinZeroSum kBinZeroSum = BinZeroSum::RealFirst;
    static constexpr int kTableGroup = 2;
    // The kernels its transform driver calls.
    static constexpr auto mixedForward = vpk_fft_mixed_radix_forward_c32_movbe;
    static constexpr auto mixedInverse = vpk_fft_mixed_radix_inverse_c32_movbe;
    static constexpr auto bitrevInplace = vpk_fft_bitrev_inplace_c32_movbe;
    static constexpr auto bitrev = vpk_fft_bitrev_c32_movbe;
    static constexpr auto bitrevTile = vpk_fft_bitrev_tile_c32_movbe;
    static constexpr auto permutedForward = vpk_fft_mixed_radix_forward_permuted_c32_movbe;
    static constexpr auto permutedInverse = vpk_fft_mixed_radix_inverse_permuted_c32_movbe;
    static constexpr auto largeForward = vpk_fft_large_forward_c32_movbe;
    static constexpr auto largeInverse = vpk_fft_large_inverse_c32_movbe;
    static constexpr auto realForwardPost = vpk_fft_real_forward_post_f32_movbe;
    static constexpr auto realInversePre = vpk_fft_real_inverse_pre_f32_movbe;
    static constexpr auto realCreate = vp_fft_real_create_f32_movbe;
    static constexpr auto mixedForwardScaled = vpk_fft_mixed_radix_forward_scaled_c32_movbe;
    static constexpr auto mixedInverseScaled = vpk_fft_mixed_radix_inverse_scaled_c32_movbe;
    static constexpr auto kMixedRadixRot8 = vpk::VP_CLASS_NS::Rot8::CombineFirst;
    static constexpr auto mulScalar = vp_mul_scalar_inplace_f32_ssse3;
    static constexpr auto copyBytes = vp_copy_bytes_ssse3;
    static constexpr ScaleAt kScale16 = ScaleAt::Middle;
    static constexpr ScaleAt kScale32 = ScaleAt::Outputs;
    using RecombineOrder = vpk::VP_CLASS_NS::WrittenOrder;
    static constexpr auto realFree = vp_fft_real_free_f32_movbe;
    static constexpr RecordLayout kRecords = recordsOf<Plan>(
        kClass3Tables, ssse3::kHeaderBytes, 8, vp_zero_bytes_ssse3, vp_malloc_ssse3, vp_free_ssse3);
};

// Classes 4 and 5 (fft/sse41_avx/): the fused mixed-radix kernels run every order between the unrolled
// ones and the large driver (no separate permuted order). Their records come from the common allocator, as
// the common free operation releases them.
struct Class4
{
    using Plan = Class4Plan;
    static constexpr BinZeroSum kBinZeroSum = BinZeroSum::ImagFirst;
    static constexpr int kTableGroup = 3;
    // The kernels its transform driver calls.
    static constexpr auto mixedForward = vpk_fft_mixed_radix_forward_c32_sse41;
    static constexpr auto mixedInverse = vpk_fft_mixed_radix_inverse_c32_sse41;
    static constexpr auto bitrevInplace = vpk_fft_bitrev_inplace_c32_sse41;
    static constexpr auto bitrev = vpk_fft_bitrev_c32_sse41;
    static constexpr auto bitrevTile = vpk_fft_bitrev_tile_c32_sse41;
    static constexpr auto permutedForward = vpk_fft_mixed_radix_forward_permuted_c32_sse41;
    static constexpr auto permutedInverse = vpk_fft_mixed_radix_inverse_permuted_c32_sse41;
    static constexpr auto largeForward = vpk_fft_large_forward_c32_sse41;
    static constexpr auto largeInverse = vpk_fft_large_inverse_c32_sse41;
    static constexpr auto realForwardPost = vpk_fft_real_forward_post_f32_sse41;
    static constexpr auto realInversePre = vpk_fft_real_inverse_pre_f32_sse41;
    static constexpr auto realCreate = vp_fft_real_create_f32_sse41;
    static constexpr auto mixedForwardScaled = vpk_fft_mixed_radix_forward_scaled_c32_sse41;
    static constexpr auto mixedInverseScaled = vpk_fft_mixed_radix_inverse_scaled_c32_sse41;
    // The radix-8 products of its mixed-radix kernels scale by c, then combine the parts.
    static constexpr auto kMixedRadixRot8 = vpk::VP_CLASS_NS::Rot8::ScaleFirst;
    static constexpr auto mulScalar = vp_mul_scalar_inplace_f32_sse41;
    static constexpr auto copyBytes = vp_copy_bytes_sse41;
    using RecombineOrder = vpk::VP_CLASS_NS::CompilerOrder; // the recombination's inverse-sum operand order
    // Two complex values per 128-bit register: the 16-point kernels scale between the two butterfly stages
    // of their four-point transforms, where the values are already in the registers the last stage reads.
    static constexpr ScaleAt kScale16 = ScaleAt::Middle;
    static constexpr ScaleAt kScale32 = ScaleAt::Outputs;
    static constexpr auto realFree = vp_fft_real_free_f32_sse2;
    static constexpr RecordLayout kRecords =
        recordsOf<Plan>(kClass4Tables, kFftHeaderBytes, 0, vp_zero_bytes_sse2, vp_malloc_sse2, vp_free_sse2);
};

struct Class5
{
    using Plan = Class5Plan;
    static constexpr BinZeroSum kBinZeroSum = BinZeroSum::ImagFirst;
    static constexpr int kTableGroup = 4;
    // The kernels its transform driver calls.
    static constexpr auto mixedForward = vpk_fft_mixed_radix_forward_c32_avx;
    static constexpr auto mixedInverse = vpk_fft_mixed_radix_inverse_c32_avx;
    static constexpr auto bitrevInplace = vpk_fft_bitrev_inplace_c32_avx;
    static constexpr auto bitrev = vpk_fft_bitrev_c32_avx;
    static constexpr auto bitrevTile = vpk_fft_bitrev_tile_c32_avx;
    static constexpr auto permutedForward = vpk_fft_mixed_radix_forward_permuted_c32_avx;
    static constexpr auto permutedInverse = vpk_fft_mixed_radix_inverse_permuted_c32_avx;
    static constexpr auto largeForward = vpk_fft_large_forward_c32_avx;
    static constexpr auto largeInverse = vpk_fft_large_inverse_c32_avx;
    static constexpr auto realForwardPost = vpk_fft_real_forward_post_f32_avx;
    static constexpr auto realInversePre = vpk_fft_real_inverse_pre_f32_avx;
    static constexpr auto realCreate = vp_fft_real_create_f32_avx;
    static constexpr auto mulScalar = vp_mul_scalar_inplace_f32_avx;
    static constexpr auto copyBytes = vp_copy_bytes_avx;
    using RecombineOrder = vpk::VP_CLASS_NS::CompilerOrder; // the recombination's inverse-sum operand order
    // Four complex values per 256-bit register: the 16-point kernels scale their outputs, the 32- and
    // 64-point ones their inputs, before the first stage.
    static constexpr ScaleAt kScale16 = ScaleAt::Outputs;
    static constexpr ScaleAt kScale32 = ScaleAt::Inputs;
    static constexpr auto realFree = vp_fft_real_free_f32_sse2;
    static constexpr RecordLayout kRecords =
        recordsOf<Plan>(kClass5Tables, kFftHeaderBytes, 0, vp_zero_bytes_sse2, vp_malloc_sse2, vp_free_sse2);
};
} // namespace
} // namespace vpk::fft

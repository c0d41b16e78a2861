// The wiring table: one row per processor-class tag naming the code that class borrows from another class
// or shares with it (allocator, data movement, multiply by a value, its FFT class trait and the one its FIR
// runs, the shared median and IIR helpers) and the variant it chooses where the class bodies leave a choice
// (its float32 square root and quotient loop, byte copy, complex subtract loop, multiply-by-value loops,
// FIR tap arrangement, float64 biquad head, direct-form-I filter and its sum order, the biquad's A2 grouping,
// the eight-lane order-2 IIR table and the float64 quotient method). A class file reads its row as `vpk::wiring::VP_CLASS_NS`; no family spells a
// class tag itself. A class calls its own variants by `VP_CLASS_NAME` (class_name.h).
// A class object sees only its own row (VP_CLASS_TAG_<tag>, set by the build with VP_CLASS_NS), so it
// never refers to a symbol another class defines unless its row names it. The wiring names the families'
// kernels, so it stands above them (basic/ fft/ fir/ iir/ math/), and they above core/ and simd/.
#pragma once

#if !defined(VP_CLASS_TAG_sse2) && !defined(VP_CLASS_TAG_ssse3) && !defined(VP_CLASS_TAG_movbe) &&           \
    !defined(VP_CLASS_TAG_sse41) && !defined(VP_CLASS_TAG_avx)
#error "class_wiring.h is for class objects (the build defines VP_CLASS_TAG_<tag>)"
#endif

#include "basic/data_f64.h"
#include "basic/data_kernels.h"
#include "basic/div_kernels.h"
#include "basic/scale_kernels.h"
#include "core/dispatch_tables.h"
#include "wiring/fft_classes.h"
#include "fir/fir_arrangement.h"
#include "fir/fir_direct.h"
#include "fir/median_kernels.h"
#include "iir/iir_kernels.h"
#include "basic/move_baseline.h"
#include "basic/move_kernels.h"
#include "basic/mul_scalar.h"
#include "math/complex_root_f32_kernels.h"
#include "math/complex_sqrt_kernels.h"
#include "math/convert_streams.h"
#include "math/sqrt_kernels.h"
#include "math/square_wide_kernels.h"

namespace vpk::wiring
{
namespace
{
#if defined(VP_CLASS_TAG_sse2)
// Classes 0 and 1.
struct sse2
{
    static constexpr auto malloc = vp_malloc_sse2;
    static constexpr auto free = vp_free_sse2;
    static constexpr auto zeroF32 = vp_zero_f32_sse2;
    static constexpr auto copyF32 = vp_copy_f32_sse2;
    static constexpr auto moveF32 = vp_move_f32_sse2;
    static constexpr auto moveBytes = vpk::VP_CLASS_NS::moveBaseline::bytes; // the byte move behind moveF32
    static constexpr auto copyBytes = vp_copy_bytes_sse2;
    static constexpr auto copyByteKernel = vpk_vec_copy_bytes_sse2;
    static constexpr auto mulScalarInplace = vp_mul_scalar_inplace_f32_sse2;
    static constexpr auto mulScalarInplaceLoop = vpk_vec_mul_scalar_inplace_f32_sse2;
    static constexpr bool complexProductsStream = true; // complex products of large aligned runs stream
    static constexpr int arithLanes = 4;                // lanes of the in-place add, subtract and multiply
    static constexpr auto complexSubLoop = vp_sub_inplace_f32_sse2;
    using Fft = fft::Class01;
    using FirFft = Fft;
    static constexpr auto medianSort = vpk_median_sort_f32_sse2;
    static constexpr auto medianAlloc = vpk_median_alloc_f32_sse2;
    static constexpr auto iirStateSizeF32 = vpk_iir_state_size_f32_sse2;
    static constexpr auto iirStateSizeF64 = vpk_iir_state_size_f64_sse2;
    static constexpr auto iirOrder2TableSize = nullptr; // no eight-lane order-2 table
    static constexpr auto iirOrder2TableF32 = nullptr;
    static constexpr auto sqrtF32 = vpk::VP_CLASS_NS::sqrtF32Kernel;
    static constexpr auto mulScalarBodyF32 = vpk_vec_mul_scalar_body_f32_sse2;
    static constexpr auto mulScalarBodyF64 = vpk_vec_mul_scalar_body_f64_sse2;
    static constexpr auto iirBiquadHeadF64 = vpk_iir_biquad_head_f64_sse2;
    static constexpr bool iirBiquadA2P1First = false; // its float32 section tables group A2 as (A1 + p2) p1
    static constexpr auto iirDf1FilterF32 = vpk_iir_biquad_df1_filter_f32_sse2;
    static constexpr bool iirDf1B0First = false; // its direct-form-I sum adds b0 x last
    static constexpr bool divF64InQuads = false;
    static constexpr auto divBody = vpk::VP_CLASS_NS::div::bodyClass014;
    using ConvertStreams = ConvertStreams2MiB;
    static constexpr auto firReplicatedTaps = vpk::VP_CLASS_NS::fir::replicatedTaps<vpk::VP_CLASS_NS::V4f, 4>;
    static constexpr bool firShiftedCopies = false;
    // The FIR state's tap arrangement and direct form.
    using FirDirect = vpk::VP_CLASS_NS::fir::OneCopyDirect<vpk_fir_direct_f32_sse2>;
    static constexpr int lnAlign = 16;   // logarithm blocks start on this byte boundary
    static constexpr int squareStep = 8; // elements per float32 square block
    static constexpr auto squareF64 = vpk::VP_CLASS_NS::sqw::squareF64<true, 4, 0>;
    static constexpr auto squareC32 = vpk::VP_CLASS_NS::sqw::squareC32;
    static constexpr auto squareC64 = vpk::VP_CLASS_NS::sqw::squareC64<false, 0>;
    static constexpr auto sqrtC64 = vpk::VP_CLASS_NS::csqrt::sqrtC64PairKernel;
    static constexpr auto sqrtC32 = vpk::VP_CLASS_NS::c32r::kernel<2, false>;
};
#endif

#if defined(VP_CLASS_TAG_ssse3) || defined(VP_CLASS_TAG_movbe)
// Class 2. Its FIR (shared with class 3) makes class 3's FFT records and runs class 3's FFT, so FirFft
// here is class 3's.
struct ssse3
{
    static constexpr auto malloc = vp_malloc_ssse3;
    static constexpr auto free = vp_free_ssse3;
    static constexpr auto zeroF32 = vp_zero_f32_ssse3;
    static constexpr auto copyF32 = vp_copy_f32_ssse3;
    static constexpr auto moveF32 = vp_move_f32_ssse3;
    static constexpr auto moveBytes = vpk::VP_CLASS_NS::move::bytes; // the byte move behind moveF32
    static constexpr auto copyBytes = vp_copy_bytes_ssse3;
    static constexpr auto copyByteKernel = vpk_vec_copy_bytes_ssse3;
    static constexpr auto mulScalarInplace = vp_mul_scalar_inplace_f32_ssse3;
    static constexpr auto mulScalarInplaceLoop = vpk_vec_mul_scalar_inplace_f32_ssse3;
    static constexpr bool complexProductsStream = false; // complex products of large aligned runs stream
    static constexpr int arithLanes = 4;                 // lanes of the in-place add, subtract and multiply
    static constexpr auto complexSubLoop = vpk_vec_sub_inplace_c32_ssse3;
    using Fft = fft::Class2;
    using FirFft = fft::Class3;
    static constexpr auto medianSort = vpk_median_sort_f32_ssse3;
    static constexpr auto medianAlloc = vpk_median_alloc_f32_ssse3;
    static constexpr auto iirStateSizeF32 = vpk_iir_state_size_f32_ssse3;
    static constexpr auto iirStateSizeF64 = vpk_iir_state_size_f64_ssse3;
    static constexpr auto iirOrder2TableSize = nullptr;
    static constexpr auto iirOrder2TableF32 = nullptr;
    static constexpr auto sqrtF32 = vpk::VP_CLASS_NS::sqrtF32Kernel;
    static constexpr auto mulScalarBodyF32 = vpk_vec_mul_scalar_body_f32_sse2;
    static constexpr auto mulScalarBodyF64 = vpk_vec_mul_scalar_body_f64_sse2;
    // Its own float64 cascade head, and the float64 quotient by quads.
    static constexpr auto iirBiquadHeadF64 = vpk_iir_biquad_head_f64_ssse3;
    static constexpr bool iirBiquadA2P1First = false;
    static constexpr auto iirDf1FilterF32 = vpk_iir_biquad_df1_filter_f32_ssse3;
    static constexpr bool iirDf1B0First = false;
    static constexpr bool divF64InQuads = true;
    static constexpr auto divBody = vpk::VP_CLASS_NS::div::bodyClass23;
    using ConvertStreams = ConvertStreams4MiB;
    static constexpr auto firReplicatedTaps = vpk::VP_CLASS_NS::fir::replicatedTaps<vpk::VP_CLASS_NS::V4f, 4>;
    static constexpr bool firShiftedCopies = true;
    using FirDirect = vpk::VP_CLASS_NS::fir::FourCopiesDirect<vpk_fir_direct_f32_ssse3>;
    static constexpr int lnAlign = 16;    // logarithm blocks start on this byte boundary
    static constexpr int squareStep = 32; // elements per float32 square block
    static constexpr auto squareF64 = vpk::VP_CLASS_NS::sqw::squareF64<false, 8, 2048>;
    static constexpr auto squareC32 = vpk::VP_CLASS_NS::sqw::squareC32ClassTwo;
    static constexpr auto squareC64 = vpk::VP_CLASS_NS::sqw::squareC64<true, 1024>;
    static constexpr auto sqrtC64 = vpk::VP_CLASS_NS::csqrt::sqrtC64Kernel;
    static constexpr auto sqrtC32 = vpk::VP_CLASS_NS::c32r::kernel<2, false>;
};
// Class 3: the class-2 row with class 3's FFT (the code only class 3 runs, tagged movbe).
struct movbe : ssse3
{
    using Fft = fft::Class3;
};
#endif

#if defined(VP_CLASS_TAG_sse41)
// Class 4: the class 0-1 allocator, sort and IIR sizes.
struct sse41
{
    static constexpr auto malloc = vp_malloc_sse2;
    static constexpr auto free = vp_free_sse2;
    static constexpr auto zeroF32 = vp_zero_f32_sse41;
    static constexpr auto copyF32 = vp_copy_f32_sse41;
    static constexpr auto moveF32 = vp_move_f32_sse41;
    static constexpr auto moveBytes = vpk::VP_CLASS_NS::move::bytes; // the byte move behind moveF32
    static constexpr auto copyBytes = vp_copy_bytes_sse41;
    static constexpr auto copyByteKernel = vpk_vec_copy_bytes_sse41;
    static constexpr auto mulScalarInplace = vp_mul_scalar_inplace_f32_sse41;
    static constexpr auto mulScalarInplaceLoop = vpk_vec_mul_scalar_inplace_f32_sse2;
    static constexpr bool complexProductsStream = false; // complex products of large aligned runs stream
    static constexpr int arithLanes = 4;                 // lanes of the in-place add, subtract and multiply
    using Fft = fft::Class4;
    using FirFft = Fft;
    static constexpr auto medianSort = vpk_median_sort_f32_sse2;
    static constexpr auto medianAlloc = vpk_median_alloc_f32_sse2;
    static constexpr auto iirStateSizeF32 = vpk_iir_state_size_f32_sse2;
    static constexpr auto iirStateSizeF64 = vpk_iir_state_size_f64_sse2;
    static constexpr auto iirOrder2TableSize = nullptr;
    static constexpr auto iirOrder2TableF32 = nullptr;
    static constexpr auto sqrtF32 = vpk::VP_CLASS_NS::sqrtF32Kernel;
    static constexpr auto mulScalarBodyF32 = vpk_vec_mul_scalar_body_f32_sse2;
    static constexpr auto mulScalarBodyF64 = vpk_vec_mul_scalar_body_f64_sse2;
    static constexpr auto iirBiquadHeadF64 = vpk_iir_biquad_head_f64_sse2;
    static constexpr bool iirBiquadA2P1First = false;
    // The class 0-1 direct-form-I filter.
    static constexpr auto iirDf1FilterF32 = vpk_iir_biquad_df1_filter_f32_sse2;
    static constexpr bool divF64InQuads = false;
    static constexpr auto divBody = vpk::VP_CLASS_NS::div::bodyClass014;
    using ConvertStreams = ConvertStreams4MiB;
    static constexpr auto firReplicatedTaps = vpk::VP_CLASS_NS::fir::replicatedTaps<vpk::VP_CLASS_NS::V4f, 4>;
    static constexpr bool firShiftedCopies = true;
    using FirDirect = vpk::VP_CLASS_NS::fir::FourCopiesDirect<vpk_fir_direct_f32_sse41>;
    static constexpr int lnAlign = 16;   // logarithm blocks start on this byte boundary
    static constexpr int squareStep = 8; // elements per float32 square block
    static constexpr auto squareF64 = vpk::VP_CLASS_NS::sqw::squareF64<true, 4, 0>;
    static constexpr auto squareC32 = vpk::VP_CLASS_NS::sqw::squareC32;
    static constexpr auto squareC64 = vpk::VP_CLASS_NS::sqw::squareC64<false, 0>;
    static constexpr auto sqrtC64 = vpk::VP_CLASS_NS::csqrt::sqrtC64PairKernel;
    static constexpr auto sqrtC32 = vpk::VP_CLASS_NS::c32r::kernel<1, true>;
};
#endif

#if defined(VP_CLASS_TAG_avx)
// Class 5: the class 0-1 allocator and float64 IIR size.
struct avx
{
    static constexpr auto malloc = vp_malloc_sse2;
    static constexpr auto free = vp_free_sse2;
    static constexpr auto zeroF32 = vp_zero_f32_avx;
    static constexpr auto copyF32 = vp_copy_f32_avx;
    static constexpr auto moveF32 = vp_move_f32_avx;
    static constexpr auto moveBytes = vpk::VP_CLASS_NS::move::bytes; // the byte move behind moveF32
    static constexpr auto copyBytes = vp_copy_bytes_avx;
    static constexpr auto copyByteKernel = vpk_vec_copy_nt_bytes_avx; // streams large copies past the cache
    static constexpr auto mulScalarInplace = vp_mul_scalar_inplace_f32_avx;
    static constexpr auto mulScalarInplaceLoop = vpk::VP_CLASS_NS::mulScalarInplace8;
    static constexpr int arithLanes = 8; // lanes of the in-place add, subtract and multiply
    using Fft = fft::Class5;
    using FirFft = Fft;
    static constexpr auto medianSort = vpk_median_sort_f32_avx;
    static constexpr auto medianAlloc = vpk_median_alloc_f32_sse2;
    static constexpr auto iirStateSizeF32 = vpk_iir_state_size_f32_avx;
    static constexpr auto iirStateSizeF64 = vpk_iir_state_size_f64_sse2;
    static constexpr auto iirOrder2TableSize = vpk_iir_order2_table_size_avx; // the eight-lane order-2 table
    static constexpr auto iirOrder2TableF32 = vpk_iir_order2_table_f32_avx;
    // The eight-lane square root and float64 multiply-by-value loop.
    static constexpr auto sqrtF32 = vpk::VP_CLASS_NS::sqrtF32Avx;
    static constexpr auto mulScalarBodyF32 = vpk_vec_mul_scalar_body_f32_avx;
    static constexpr auto mulScalarBodyF64 = vpk_vec_mul_scalar_body_f64_avx;
    static constexpr auto iirBiquadHeadF64 = vpk_iir_biquad_head_f64_sse2;
    static constexpr bool iirBiquadA2P1First = true; // its float32 section tables group A2 as p1 A1 + p2 p1
    static constexpr auto iirDf1FilterF32 = vpk_iir_biquad_df1_filter_f32_avx;
    static constexpr bool iirDf1B0First = true; // its direct-form-I sum starts with b0 x
    static constexpr bool divF64InQuads = false;
    static constexpr auto divBody = vpk::VP_CLASS_NS::div::body8;
    using ConvertStreams = ConvertStreams4MiB;
    static constexpr auto firReplicatedTaps = vpk::VP_CLASS_NS::fir::replicatedTaps<vpk::VP_CLASS_NS::V8f, 8>;
    static constexpr bool firShiftedCopies = false;
    using FirDirect =
        vpk::VP_CLASS_NS::fir::RowTableDirect<vpk_fir_direct_f32_avx, vpk_fir_direct_shifted_f32_avx>;
    static constexpr int lnAlign = 32; // logarithm blocks start on this byte boundary
};
#endif
} // namespace
} // namespace vpk::wiring

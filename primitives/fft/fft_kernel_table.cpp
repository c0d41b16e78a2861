// The table of unrolled small-order FFT kernels, one group per processor-class copy (classes 0-1, 2, 3, 4,
// 5). A kernel set (wiring/fft_classes.h) names its group; classes without kernels of their own hold the
// class 0-1 kernels. Only addresses here, so the table is built at the baseline.
#include "fft/fft_kernels.h"
#include "fft/sse41_avx/fft_wide_kernels.h"
#include "fft/ssse3/fft_ssse3_kernels.h"

namespace
{
// The position in a row is the order, so plain[3] runs 2^3 = 8 complex values and plain[5] runs
// 32. The seventh entry exists for class 5 and is null here; Sse2KernelSet::kSmallComplexMax = 5
// keeps order 6 on the fused kernels. Raising that limit without a kernel at index 6 would call
// through a null pointer.
constexpr VpFftComplexGroup kComplexForwardSse2 = {
    {vpk_fft_complex_order0_c32_sse2, vpk_fft_complex_order1_c32_sse2,
     vpk_fft_complex_forward_order2_c32_sse2, vpk_fft_complex_forward_order3_c32_sse2,
     vpk_fft_complex_forward_order4_c32_sse2, vpk_fft_complex_forward_order5_c32_sse2, nullptr},
    {vpk_fft_complex_order0_scaled_c32_sse2, vpk_fft_complex_order1_scaled_c32_sse2,
     vpk_fft_complex_forward_order2_scaled_c32_sse2, vpk_fft_complex_forward_order3_scaled_c32_sse2,
     vpk_fft_complex_forward_order4_scaled_c32_sse2, vpk_fft_complex_forward_order5_scaled_c32_sse2,
     nullptr}};

// Orders 0 and 1 hold the same addresses as the forward group: one point is the identity and two
// points need only a sum and a difference, so the sign of the exponent has no effect. From order 2
// on the twiddles include ±i and the directions need separate kernels.
constexpr VpFftComplexGroup kComplexInverseSse2 = {
    {vpk_fft_complex_order0_c32_sse2, vpk_fft_complex_order1_c32_sse2,
     vpk_fft_complex_inverse_order2_c32_sse2, vpk_fft_complex_inverse_order3_c32_sse2,
     vpk_fft_complex_inverse_order4_c32_sse2, vpk_fft_complex_inverse_order5_c32_sse2, nullptr},
    {vpk_fft_complex_order0_scaled_c32_sse2, vpk_fft_complex_order1_scaled_c32_sse2,
     vpk_fft_complex_inverse_order2_scaled_c32_sse2, vpk_fft_complex_inverse_order3_scaled_c32_sse2,
     vpk_fft_complex_inverse_order4_scaled_c32_sse2, vpk_fft_complex_inverse_order5_scaled_c32_sse2,
     nullptr}};

// The four rows follow the member order of VpFftRealGroup: real, realScaled, complex,
// complexScaled. The complex rows are listed entry by entry because one array cannot initialise
// another. Their index is the complex order, not the real one.
constexpr VpFftRealGroup kRealForwardSse2 = {
    {vpk_fft_real_order0_f32_sse2, vpk_fft_real_order1_f32_sse2, vpk_fft_real_forward_order2_f32_sse2,
     vpk_fft_real_forward_order3_f32_sse2, vpk_fft_real_forward_order4_f32_sse2,
     vpk_fft_real_forward_order5_f32_sse2},
    {vpk_fft_real_order0_scaled_f32_sse2, vpk_fft_real_order1_scaled_f32_sse2,
     vpk_fft_real_forward_order2_scaled_f32_sse2, vpk_fft_real_forward_order3_scaled_f32_sse2,
     vpk_fft_real_forward_order4_scaled_f32_sse2, vpk_fft_real_forward_order5_scaled_f32_sse2},
    {kComplexForwardSse2.plain[0], kComplexForwardSse2.plain[1], kComplexForwardSse2.plain[2],
     kComplexForwardSse2.plain[3], kComplexForwardSse2.plain[4], kComplexForwardSse2.plain[5], nullptr},
    {kComplexForwardSse2.scaled[0], kComplexForwardSse2.scaled[1], kComplexForwardSse2.scaled[2],
     kComplexForwardSse2.scaled[3], kComplexForwardSse2.scaled[4], kComplexForwardSse2.scaled[5], nullptr}};

// The complex rows must come from the inverse group. Both directions have the same type, so a
// forward name here would compile and give wrong results only from order 2 on, where the kernels
// differ.
constexpr VpFftRealGroup kRealInverseSse2 = {
    {vpk_fft_real_order0_f32_sse2, vpk_fft_real_order1_f32_sse2, vpk_fft_real_inverse_order2_f32_sse2,
     vpk_fft_real_inverse_order3_f32_sse2, vpk_fft_real_inverse_order4_f32_sse2,
     vpk_fft_real_inverse_order5_f32_sse2},
    {vpk_fft_real_order0_scaled_f32_sse2, vpk_fft_real_order1_scaled_f32_sse2,
     vpk_fft_real_inverse_order2_scaled_f32_sse2, vpk_fft_real_inverse_order3_scaled_f32_sse2,
     vpk_fft_real_inverse_order4_scaled_f32_sse2, vpk_fft_real_inverse_order5_scaled_f32_sse2},
    {kComplexInverseSse2.plain[0], kComplexInverseSse2.plain[1], kComplexInverseSse2.plain[2],
     kComplexInverseSse2.plain[3], kComplexInverseSse2.plain[4], kComplexInverseSse2.plain[5], nullptr},
    {kComplexInverseSse2.scaled[0], kComplexInverseSse2.scaled[1], kComplexInverseSse2.scaled[2],
     kComplexInverseSse2.scaled[3], kComplexInverseSse2.scaled[4], kComplexInverseSse2.scaled[5], nullptr}};

// Classes 4 and 5: kernels of their own from four points (class 4) or one point (class 5) on; below, the
// baseline ones. The one- and two-point class-5 kernels serve both directions.
constexpr VpFftComplexGroup kComplexForwardSse41 = {
    {vpk_fft_complex_order0_c32_sse2, vpk_fft_complex_order1_c32_sse2,
     vpk_fft_complex_forward_order2_c32_sse41, vpk_fft_complex_forward_order3_c32_sse41,
     vpk_fft_complex_forward_order4_c32_sse41, vpk_fft_complex_forward_order5_c32_sse41, nullptr},
    {vpk_fft_complex_order0_scaled_c32_sse2, vpk_fft_complex_order1_scaled_c32_sse2,
     vpk_fft_complex_forward_order2_scaled_c32_sse41, vpk_fft_complex_forward_order3_scaled_c32_sse41,
     vpk_fft_complex_forward_order4_scaled_c32_sse41, vpk_fft_complex_forward_order5_scaled_c32_sse41,
     nullptr}};

// Entries 0 and 1 are the baseline kernels in both rows and match the forward group. Entry 6 is
// null, so Class4Plan::kSmallComplexMax, which Sse41KernelSet takes over, must not exceed 5 while
// this group stays as it is.
constexpr VpFftComplexGroup kComplexInverseSse41 = {
    {vpk_fft_complex_order0_c32_sse2, vpk_fft_complex_order1_c32_sse2,
     vpk_fft_complex_inverse_order2_c32_sse41, vpk_fft_complex_inverse_order3_c32_sse41,
     vpk_fft_complex_inverse_order4_c32_sse41, vpk_fft_complex_inverse_order5_c32_sse41, nullptr},
    {vpk_fft_complex_order0_scaled_c32_sse2, vpk_fft_complex_order1_scaled_c32_sse2,
     vpk_fft_complex_inverse_order2_scaled_c32_sse41, vpk_fft_complex_inverse_order3_scaled_c32_sse41,
     vpk_fft_complex_inverse_order4_scaled_c32_sse41, vpk_fft_complex_inverse_order5_scaled_c32_sse41,
     nullptr}};

// The one group pair with entry 6 filled, for 2^6 = 64 complex values, so unrolled kernels can run
// one order further than in the other classes. At order 0 the two rows differ: the plain entry is
// the baseline kernel, the scaled one is the class's own.
constexpr VpFftComplexGroup kComplexForwardAvx = {
    {vpk_fft_complex_order0_c32_sse2, vpk_fft_complex_order1_c32_avx, vpk_fft_complex_forward_order2_c32_avx,
     vpk_fft_complex_forward_order3_c32_avx, vpk_fft_complex_forward_order4_c32_avx,
     vpk_fft_complex_forward_order5_c32_avx, vpk_fft_complex_forward_order6_c32_avx},
    {vpk_fft_complex_order0_scaled_c32_avx, vpk_fft_complex_order1_scaled_c32_avx,
     vpk_fft_complex_forward_order2_scaled_c32_avx, vpk_fft_complex_forward_order3_scaled_c32_avx,
     vpk_fft_complex_forward_order4_scaled_c32_avx, vpk_fft_complex_forward_order5_scaled_c32_avx,
     vpk_fft_complex_forward_order6_scaled_c32_avx}};

// Entries 0 and 1 repeat those of the forward group in both rows; entries 2 to 6 are specific to
// the inverse. A change to a shared one- or two-point kernel therefore affects both directions.
constexpr VpFftComplexGroup kComplexInverseAvx = {
    {vpk_fft_complex_order0_c32_sse2, vpk_fft_complex_order1_c32_avx, vpk_fft_complex_inverse_order2_c32_avx,
     vpk_fft_complex_inverse_order3_c32_avx, vpk_fft_complex_inverse_order4_c32_avx,
     vpk_fft_complex_inverse_order5_c32_avx, vpk_fft_complex_inverse_order6_c32_avx},
    {vpk_fft_complex_order0_scaled_c32_avx, vpk_fft_complex_order1_scaled_c32_avx,
     vpk_fft_complex_inverse_order2_scaled_c32_avx, vpk_fft_complex_inverse_order3_scaled_c32_avx,
     vpk_fft_complex_inverse_order4_scaled_c32_avx, vpk_fft_complex_inverse_order5_scaled_c32_avx,
     vpk_fft_complex_inverse_order6_scaled_c32_avx}};

// A real group is its real rows followed by the rows of the complex group of the same direction.
constexpr VpFftRealGroup realGroup(const VpFftKernel (&real)[6], const VpFftScaledKernel (&scaled)[6],
                                   const VpFftComplexGroup& complex)
{
    // The braces set each pointer to null first. Before C++20 a constexpr function may not define
    // an uninitialised variable, so without them this could not run at compile time.
    VpFftRealGroup g{};
    // Six entries, orders 0 to 5. The parameters are references to arrays of exactly six, so an
    // array of another length is rejected by the compiler rather than read past its end.
    for (int i = 0; i < 6; ++i)
    {
        g.real[i] = real[i];
        g.realScaled[i] = scaled[i];
    }
    // Complex rows have one entry more than real rows, hence a loop of its own. Index 6 is copied
    // whatever it holds: null for class 4, the 64-point kernel for class 5.
    for (int i = 0; i < 7; ++i)
    {
        g.complex[i] = complex.plain[i];
        g.complexScaled[i] = complex.scaled[i];
    }
    return g;
}
// A real group whose complex rows are replaced by a class's own complex group.
constexpr VpFftRealGroup withComplex(const VpFftRealGroup& real, const VpFftComplexGroup& complex)
{
    // Works on a copy, so the real rows pass through unchanged and only the complex rows are
    // replaced.
    VpFftRealGroup g = real;
    // Covers all seven entries, so nothing of the argument's complex rows survives. The callers
    // leave those rows empty, and an index skipped here would stay null in the finished table.
    for (int i = 0; i < 7; ++i)
    {
        g.complex[i] = complex.plain[i];
        g.complexScaled[i] = complex.scaled[i];
    }
    return g;
}
// Classes 2 and 3: their own complex kernels of orders 2 to 5 (class 3 also of order 1) and real kernels of
// orders 3 to 5; the smaller real kernels are the shared baseline ones.
constexpr VpFftComplexGroup kComplexForwardSsse3 = {
    {vpk_fft_complex_order0_c32_sse2, vpk_fft_complex_order1_c32_sse2,
     vpk_fft_complex_forward_order2_c32_ssse3, vpk_fft_complex_forward_order3_c32_ssse3,
     vpk_fft_complex_forward_order4_c32_ssse3, vpk_fft_complex_forward_order5_c32_ssse3, nullptr},
    {vpk_fft_complex_order0_scaled_c32_sse2, vpk_fft_complex_order1_scaled_c32_sse2,
     vpk_fft_complex_forward_order2_scaled_c32_ssse3, vpk_fft_complex_forward_order3_scaled_c32_ssse3,
     vpk_fft_complex_forward_order4_scaled_c32_ssse3, vpk_fft_complex_forward_order5_scaled_c32_ssse3,
     nullptr}};
// Orders 0 and 1 are shared with the forward group and with classes 0-1; the class's own kernels
// start at order 2, four points. Entry 6 is null, in line with kSmallComplexMax = 5 in
// Ssse3KernelSet.
constexpr VpFftComplexGroup kComplexInverseSsse3 = {
    {vpk_fft_complex_order0_c32_sse2, vpk_fft_complex_order1_c32_sse2,
     vpk_fft_complex_inverse_order2_c32_ssse3, vpk_fft_complex_inverse_order3_c32_ssse3,
     vpk_fft_complex_inverse_order4_c32_ssse3, vpk_fft_complex_inverse_order5_c32_ssse3, nullptr},
    {vpk_fft_complex_order0_scaled_c32_sse2, vpk_fft_complex_order1_scaled_c32_sse2,
     vpk_fft_complex_inverse_order2_scaled_c32_ssse3, vpk_fft_complex_inverse_order3_scaled_c32_ssse3,
     vpk_fft_complex_inverse_order4_scaled_c32_ssse3, vpk_fft_complex_inverse_order5_scaled_c32_ssse3,
     nullptr}};
// Differs from the class 2 group in where its own kernels start: order 1 is already the class's
// own, in the plain and the scaled row, and only order 0 remains the baseline kernel.
constexpr VpFftComplexGroup kComplexForwardMovbe = {
    {vpk_fft_complex_order0_c32_sse2, vpk_fft_complex_order1_c32_movbe,
     vpk_fft_complex_forward_order2_c32_movbe, vpk_fft_complex_forward_order3_c32_movbe,
     vpk_fft_complex_forward_order4_c32_movbe, vpk_fft_complex_forward_order5_c32_movbe, nullptr},
    {vpk_fft_complex_order0_scaled_c32_sse2, vpk_fft_complex_order1_scaled_c32_movbe,
     vpk_fft_complex_forward_order2_scaled_c32_movbe, vpk_fft_complex_forward_order3_scaled_c32_movbe,
     vpk_fft_complex_forward_order4_scaled_c32_movbe, vpk_fft_complex_forward_order5_scaled_c32_movbe,
     nullptr}};
// The order 1 kernels are the same two as in the forward group, since two points need no
// direction. Entry 6 is null, as MovbeKernelSet also stops its unrolled complex orders at 5.
constexpr VpFftComplexGroup kComplexInverseMovbe = {
    {vpk_fft_complex_order0_c32_sse2, vpk_fft_complex_order1_c32_movbe,
     vpk_fft_complex_inverse_order2_c32_movbe, vpk_fft_complex_inverse_order3_c32_movbe,
     vpk_fft_complex_inverse_order4_c32_movbe, vpk_fft_complex_inverse_order5_c32_movbe, nullptr},
    {vpk_fft_complex_order0_scaled_c32_sse2, vpk_fft_complex_order1_scaled_c32_movbe,
     vpk_fft_complex_inverse_order2_scaled_c32_movbe, vpk_fft_complex_inverse_order3_scaled_c32_movbe,
     vpk_fft_complex_inverse_order4_scaled_c32_movbe, vpk_fft_complex_inverse_order5_scaled_c32_movbe,
     nullptr}};
// The two empty braces stand for the complex rows, which withComplex fills from its second
// argument. For example, complex[3] starts as null and ends as
// vpk_fft_complex_forward_order3_c32_ssse3, while real[3], for 8 real samples, is kept from the
// list.
constexpr VpFftRealGroup kRealForwardSsse3 =
    withComplex({{vpk_fft_real_order0_f32_sse2, vpk_fft_real_order1_f32_sse2,
                  vpk_fft_real_forward_order2_f32_sse2, vpk_fft_real_forward_order3_f32_ssse3,
                  vpk_fft_real_forward_order4_f32_ssse3, vpk_fft_real_forward_order5_f32_ssse3},
                 {vpk_fft_real_order0_scaled_f32_sse2, vpk_fft_real_order1_scaled_f32_sse2,
                  vpk_fft_real_forward_order2_scaled_f32_sse2, vpk_fft_real_forward_order3_scaled_f32_ssse3,
                  vpk_fft_real_forward_order4_scaled_f32_ssse3, vpk_fft_real_forward_order5_scaled_f32_ssse3},
                 {},
                 {}},
                kComplexForwardSsse3);
// Order 2 is the baseline kernel but already the inverse one; only orders 0 and 1 are common to
// both directions. The second argument has to be the inverse complex group, which the types do not
// check.
constexpr VpFftRealGroup kRealInverseSsse3 =
    withComplex({{vpk_fft_real_order0_f32_sse2, vpk_fft_real_order1_f32_sse2,
                  vpk_fft_real_inverse_order2_f32_sse2, vpk_fft_real_inverse_order3_f32_ssse3,
                  vpk_fft_real_inverse_order4_f32_ssse3, vpk_fft_real_inverse_order5_f32_ssse3},
                 {vpk_fft_real_order0_scaled_f32_sse2, vpk_fft_real_order1_scaled_f32_sse2,
                  vpk_fft_real_inverse_order2_scaled_f32_sse2, vpk_fft_real_inverse_order3_scaled_f32_ssse3,
                  vpk_fft_real_inverse_order4_scaled_f32_ssse3, vpk_fft_real_inverse_order5_scaled_f32_ssse3},
                 {},
                 {}},
                kComplexInverseSsse3);
// The real rows change from baseline to own kernels at order 3, although the complex rows merged
// in have their own from order 1. The two parts of a group need not switch at the same order.
constexpr VpFftRealGroup kRealForwardMovbe =
    withComplex({{vpk_fft_real_order0_f32_sse2, vpk_fft_real_order1_f32_sse2,
                  vpk_fft_real_forward_order2_f32_sse2, vpk_fft_real_forward_order3_f32_movbe,
                  vpk_fft_real_forward_order4_f32_movbe, vpk_fft_real_forward_order5_f32_movbe},
                 {vpk_fft_real_order0_scaled_f32_sse2, vpk_fft_real_order1_scaled_f32_sse2,
                  vpk_fft_real_forward_order2_scaled_f32_sse2, vpk_fft_real_forward_order3_scaled_f32_movbe,
                  vpk_fft_real_forward_order4_scaled_f32_movbe, vpk_fft_real_forward_order5_scaled_f32_movbe},
                 {},
                 {}},
                kComplexForwardMovbe);
// Same layout as the forward group, with inverse kernels from order 2 on and the inverse complex
// group merged in.
constexpr VpFftRealGroup kRealInverseMovbe =
    withComplex({{vpk_fft_real_order0_f32_sse2, vpk_fft_real_order1_f32_sse2,
                  vpk_fft_real_inverse_order2_f32_sse2, vpk_fft_real_inverse_order3_f32_movbe,
                  vpk_fft_real_inverse_order4_f32_movbe, vpk_fft_real_inverse_order5_f32_movbe},
                 {vpk_fft_real_order0_scaled_f32_sse2, vpk_fft_real_order1_scaled_f32_sse2,
                  vpk_fft_real_inverse_order2_scaled_f32_sse2, vpk_fft_real_inverse_order3_scaled_f32_movbe,
                  vpk_fft_real_inverse_order4_scaled_f32_movbe, vpk_fft_real_inverse_order5_scaled_f32_movbe},
                 {},
                 {}},
                kComplexInverseMovbe);

// Classes 4 and 5 keep their real rows in separate arrays that realGroup joins with a complex
// group. Here orders 0 to 2 are baseline kernels and orders 3 to 5, 8 to 32 samples, are the
// class's own.
constexpr VpFftKernel kRealForwardPlainSse41[6] = {
    vpk_fft_real_order0_f32_sse2,          vpk_fft_real_order1_f32_sse2,
    vpk_fft_real_forward_order2_f32_sse2,  vpk_fft_real_forward_order3_f32_sse41,
    vpk_fft_real_forward_order4_f32_sse41, vpk_fft_real_forward_order5_f32_sse41};
// Must list the same orders at the same positions as the plain row, because realGroup copies both
// with one index. These kernels take the factor as a third argument, so the two rows have
// different types and cannot be swapped by mistake.
constexpr VpFftScaledKernel kRealForwardScaledSse41[6] = {
    vpk_fft_real_order0_scaled_f32_sse2,          vpk_fft_real_order1_scaled_f32_sse2,
    vpk_fft_real_forward_order2_scaled_f32_sse2,  vpk_fft_real_forward_order3_scaled_f32_sse41,
    vpk_fft_real_forward_order4_scaled_f32_sse41, vpk_fft_real_forward_order5_scaled_f32_sse41};
// Entries 0 and 1 equal those of the forward row; order 2 is the baseline inverse kernel.
constexpr VpFftKernel kRealInversePlainSse41[6] = {
    vpk_fft_real_order0_f32_sse2,          vpk_fft_real_order1_f32_sse2,
    vpk_fft_real_inverse_order2_f32_sse2,  vpk_fft_real_inverse_order3_f32_sse41,
    vpk_fft_real_inverse_order4_f32_sse41, vpk_fft_real_inverse_order5_f32_sse41};
constexpr VpFftScaledKernel kRealInverseScaledSse41[6] = {
    vpk_fft_real_order0_scaled_f32_sse2,          vpk_fft_real_order1_scaled_f32_sse2,
    vpk_fft_real_inverse_order2_scaled_f32_sse2,  vpk_fft_real_inverse_order3_scaled_f32_sse41,
    vpk_fft_real_inverse_order4_scaled_f32_sse41, vpk_fft_real_inverse_order5_scaled_f32_sse41};

// Own kernels start at order 1 here, against order 3 for class 4; only the one-sample plain entry
// is the baseline kernel.
constexpr VpFftKernel kRealForwardPlainAvx[6] = {
    vpk_fft_real_order0_f32_sse2,        vpk_fft_real_order1_f32_avx,
    vpk_fft_real_forward_order2_f32_avx, vpk_fft_real_forward_order3_f32_avx,
    vpk_fft_real_forward_order4_f32_avx, vpk_fft_real_forward_order5_f32_avx};
// Unlike the plain row, order 0 is also the class's own kernel, so no entry of this row is a
// baseline one.
constexpr VpFftScaledKernel kRealForwardScaledAvx[6] = {
    vpk_fft_real_order0_scaled_f32_avx,         vpk_fft_real_order1_scaled_f32_avx,
    vpk_fft_real_forward_order2_scaled_f32_avx, vpk_fft_real_forward_order3_scaled_f32_avx,
    vpk_fft_real_forward_order4_scaled_f32_avx, vpk_fft_real_forward_order5_scaled_f32_avx};
// Orders 0 and 1 are the forward entries again: for two real samples both directions form the sum
// and the difference.
constexpr VpFftKernel kRealInversePlainAvx[6] = {
    vpk_fft_real_order0_f32_sse2,        vpk_fft_real_order1_f32_avx,
    vpk_fft_real_inverse_order2_f32_avx, vpk_fft_real_inverse_order3_f32_avx,
    vpk_fft_real_inverse_order4_f32_avx, vpk_fft_real_inverse_order5_f32_avx};
constexpr VpFftScaledKernel kRealInverseScaledAvx[6] = {
    vpk_fft_real_order0_scaled_f32_avx,         vpk_fft_real_order1_scaled_f32_avx,
    vpk_fft_real_inverse_order2_scaled_f32_avx, vpk_fft_real_inverse_order3_scaled_f32_avx,
    vpk_fft_real_inverse_order4_scaled_f32_avx, vpk_fft_real_inverse_order5_scaled_f32_avx};

// The three arguments must agree in direction and class, which the compiler cannot check since the
// types are the same for all. The result mixes levels: complex[1] is a baseline kernel, complex[2]
// the class's own.
constexpr VpFftRealGroup kRealForwardSse41 =
    realGroup(kRealForwardPlainSse41, kRealForwardScaledSse41, kComplexForwardSse41);
constexpr VpFftRealGroup kRealInverseSse41 =
    realGroup(kRealInversePlainSse41, kRealInverseScaledSse41, kComplexInverseSse41);
// This group and its inverse are the real groups whose complex[6] is not null. With a real order m
// run as a complex one of order m - 1, real order 7, 128 samples, can use that 64-point kernel.
constexpr VpFftRealGroup kRealForwardAvx =
    realGroup(kRealForwardPlainAvx, kRealForwardScaledAvx, kComplexForwardAvx);
constexpr VpFftRealGroup kRealInverseAvx =
    realGroup(kRealInversePlainAvx, kRealInverseScaledAvx, kComplexInverseAvx);
} // namespace

// The position inside each row is the kTableGroup of the kernel sets: 0 Sse2, 1 Ssse3, 2 Movbe, 3
// Sse41, 4 Avx, so a new class must be placed alike in all four rows. The complex rows come
// inverse first, the reverse of the real ones, to match VpFftKernelTable; swapping them would
// still compile and run transforms in the wrong direction. The entries are constant expressions,
// so the table is ready before any run-time initialiser executes.
extern "C" const VpFftKernelTable vp_tab_fft_kernels = {
    {kRealForwardSse2, kRealForwardSsse3, kRealForwardMovbe, kRealForwardSse41, kRealForwardAvx},
    {kRealInverseSse2, kRealInverseSsse3, kRealInverseMovbe, kRealInverseSse41, kRealInverseAvx},
    {kComplexInverseSse2, kComplexInverseSsse3, kComplexInverseMovbe, kComplexInverseSse41,
     kComplexInverseAvx},
    {kComplexForwardSse2, kComplexForwardSsse3, kComplexForwardMovbe, kComplexForwardSse41,
     kComplexForwardAvx},
};

// Internal kernels of the elementary-function family, per class tag. Other families (the Kaiser window)
// and the tests call them directly; they are not part of vp.h.
#pragma once

#include <stdint.h>

#include "vp.h"

// Declares C-linkage entry points for elementwise math, conversion and threshold operations, one
// function per instruction-set tag, so a caller selects a processor class by the name it calls.
// For most operations one member is written out in full and decltype of it declares the siblings,
// which keeps a family's parameters and return type identical. C linkage leaves the types out of
// the symbol, so a definition that does not see these declarations can disagree with them and
// still link. The suffixes listed for an operation tell which classes have a copy, and some
// families have no avx member.
extern "C"
{
    // Every class group: tags sse2 (classes 0-1), ssse3 (2-3), sse41 (4), avx (5); each signature is
    // written once, on the sse2 member.
    VpStatus vpk_cvt_threshold_inplace_f32_sse2(float* data, int32_t n, float level, int32_t relation);
    // Applied to a function name, decltype yields the function type itself, so this declares three
    // more functions, not pointers. Changing the parameters of the sse2 member changes these too,
    // and their definitions must follow.
    decltype(vpk_cvt_threshold_inplace_f32_sse2) vpk_cvt_threshold_inplace_f32_ssse3,
        vpk_cvt_threshold_inplace_f32_sse41, vpk_cvt_threshold_inplace_f32_avx;
    void vpk_math_abs_f32_sse2(const float* src, float* dst, int32_t n);
    decltype(vpk_math_abs_f32_sse2) vpk_math_abs_f32_ssse3, vpk_math_abs_f32_sse41, vpk_math_abs_f32_avx;
    // int16 to float64 and float32, with or without a scale (no operation of vp.h reaches them).
    void vpk_cvt_s16_to_f64_scale_sse2(const int16_t* src, double* dst, int32_t n, const double* scale);
    // The scale is read through a pointer, so a caller with a constant needs a variable to point
    // at. It is a double here and a float in the float32 family below, and the two pointer types
    // do not convert to each other.
    decltype(vpk_cvt_s16_to_f64_scale_sse2) vpk_cvt_s16_to_f64_scale_ssse3, vpk_cvt_s16_to_f64_scale_sse41,
        vpk_cvt_s16_to_f64_scale_avx;
    // An int16 value needs at most 16 significant bits and a double holds 53, so the unscaled
    // conversion has nothing to round.
    void vpk_cvt_s16_to_f64_sse2(const int16_t* src, double* dst, int32_t n);
    decltype(vpk_cvt_s16_to_f64_sse2) vpk_cvt_s16_to_f64_ssse3, vpk_cvt_s16_to_f64_sse41,
        vpk_cvt_s16_to_f64_avx;
    // The input itself is exact in float32; only the product with the scale can need rounding.
    void vpk_cvt_s16_to_f32_scale_sse2(const int16_t* src, float* dst, int32_t n, const float* scale);
    decltype(vpk_cvt_s16_to_f32_scale_sse2) vpk_cvt_s16_to_f32_scale_ssse3, vpk_cvt_s16_to_f32_scale_sse41,
        vpk_cvt_s16_to_f32_scale_avx;
    // A float has 24 significant bits, enough for every int16 value. The destination takes 4n
    // bytes against 2n of source, so the two arrays cannot simply be the same buffer.
    void vpk_cvt_s16_to_f32_sse2(const int16_t* src, float* dst, int32_t n);
    decltype(vpk_cvt_s16_to_f32_sse2) vpk_cvt_s16_to_f32_ssse3, vpk_cvt_s16_to_f32_sse41,
        vpk_cvt_s16_to_f32_avx;
    // Absolute values of further element types (float64 has no class-5 copy).
    void vpk_math_abs_f64_sse2(const double* src, double* dst, int32_t n);
    // With no avx name declared, code that builds the tag into the function name for all classes
    // must leave this operation out for class 5.
    decltype(vpk_math_abs_f64_sse2) vpk_math_abs_f64_ssse3, vpk_math_abs_f64_sse41;
    // The absolute value of -32768 is 32768, one more than int16_t holds. The function returns
    // void, so whatever a kernel writes for that input is not reported to the caller.
    void vpk_math_abs_s16_sse2(const int16_t* src, int16_t* dst, int32_t n);
    decltype(vpk_math_abs_s16_sse2) vpk_math_abs_s16_ssse3, vpk_math_abs_s16_sse41, vpk_math_abs_s16_avx;
    // The same edge exists at -2147483648, whose absolute value is one above the int32 maximum.
    void vpk_math_abs_s32_sse2(const int32_t* src, int32_t* dst, int32_t n);
    decltype(vpk_math_abs_s32_sse2) vpk_math_abs_s32_ssse3, vpk_math_abs_s32_sse41, vpk_math_abs_s32_avx;
    // Complex arrays split into parts and built from them: c64 as (re, im) doubles, cs16 as (re, im) int16
    // pairs; a null part of the int16 builders is written as 0 (no operation of vp.h reaches them).
    void vpk_cvt_complex_to_real_f64_sse2(const double* src, double* dst, uint32_t n);
    // The count is unsigned in this group but signed in most others. A negative int32_t passed
    // here converts silently, -1 becoming 4294967295, so a caller must reject negative counts
    // before the call.
    decltype(vpk_cvt_complex_to_real_f64_sse2) vpk_cvt_complex_to_real_f64_ssse3,
        vpk_cvt_complex_to_real_f64_sse41, vpk_cvt_complex_to_real_f64_avx;
    // For n elements re and im hold n doubles each and dst holds 2n. The two sources have the same
    // type, so exchanging them compiles and swaps the parts of every result.
    void vpk_cvt_real_imag_to_complex_f64_sse2(const double* re, const double* im, double* dst, uint32_t n);
    decltype(vpk_cvt_real_imag_to_complex_f64_sse2) vpk_cvt_real_imag_to_complex_f64_ssse3,
        vpk_cvt_real_imag_to_complex_f64_sse41, vpk_cvt_real_imag_to_complex_f64_avx;
    void vpk_cvt_complex_to_real_f32_sse2(const VpComplexF32* src, float* dst, uint32_t n);
    // The functions that extract the imaginary part take their type from the one for the real
    // part, since both read n complex values and write n floats. Only the name tells which part is
    // taken.
    decltype(vpk_cvt_complex_to_real_f32_sse2) vpk_cvt_complex_to_real_f32_ssse3,
        vpk_cvt_complex_to_real_f32_sse41, vpk_cvt_complex_to_real_f32_avx, vpk_cvt_complex_to_imag_f32_sse2,
        vpk_cvt_complex_to_imag_f32_ssse3, vpk_cvt_complex_to_imag_f32_sse41, vpk_cvt_complex_to_imag_f32_avx;
    // src holds 2n int16 values and dst holds n, because the count is in complex elements.
    void vpk_cvt_complex_to_real_s16_sse2(const int16_t* src, int16_t* dst, uint32_t n);
    // One type serves both directions, but the array sizes reverse. The extracting functions read
    // 2n values and write n, while real_to_complex and imag_to_complex read n and write 2n. The
    // compiler cannot tell them apart, so a wrong name means an overrun of the smaller array.
    decltype(vpk_cvt_complex_to_real_s16_sse2) vpk_cvt_complex_to_real_s16_ssse3,
        vpk_cvt_complex_to_real_s16_sse41, vpk_cvt_complex_to_real_s16_avx, vpk_cvt_complex_to_imag_s16_sse2,
        vpk_cvt_complex_to_imag_s16_ssse3, vpk_cvt_complex_to_imag_s16_sse41, vpk_cvt_complex_to_imag_s16_avx,
        vpk_cvt_real_to_complex_s16_sse2, vpk_cvt_real_to_complex_s16_ssse3,
        vpk_cvt_real_to_complex_s16_sse41, vpk_cvt_real_to_complex_s16_avx, vpk_cvt_imag_to_complex_s16_sse2,
        vpk_cvt_imag_to_complex_s16_ssse3, vpk_cvt_imag_to_complex_s16_sse41, vpk_cvt_imag_to_complex_s16_avx;
    // Either part may be null and is then written as zeros, so with im null and re = {5, 7} the
    // destination becomes 5, 0, 7, 0.
    void vpk_cvt_real_imag_to_complex_s16_sse2(const int16_t* re, const int16_t* im, int16_t* dst,
                                               uint32_t n);
    decltype(vpk_cvt_real_imag_to_complex_s16_sse2) vpk_cvt_real_imag_to_complex_s16_ssse3,
        vpk_cvt_real_imag_to_complex_s16_sse41, vpk_cvt_real_imag_to_complex_s16_avx;
    // The null rule is stated for the int16 builders only, so it should not be assumed for these
    // float32 ones.
    void vpk_cvt_real_imag_to_complex_f32_sse2(const float* re, const float* im, VpComplexF32* dst,
                                               uint32_t n);
    decltype(vpk_cvt_real_imag_to_complex_f32_sse2) vpk_cvt_real_imag_to_complex_f32_ssse3,
        vpk_cvt_real_imag_to_complex_f32_sse41, vpk_cvt_real_imag_to_complex_f32_avx;
    // The float32 builders from a single part need their own signature: dst is VpComplexF32 here,
    // whereas in the int16 group source and destination are both plain int16_t pointers.
    void vpk_cvt_real_to_complex_f32_sse2(const float* re, VpComplexF32* dst, uint32_t n);
    decltype(vpk_cvt_real_to_complex_f32_sse2) vpk_cvt_real_to_complex_f32_ssse3,
        vpk_cvt_real_to_complex_f32_sse41, vpk_cvt_real_to_complex_f32_avx;
    // The source is the imaginary part, but its type equals that of the real-part builder above,
    // so the function name alone fixes where the values land.
    void vpk_cvt_imag_to_complex_f32_sse2(const float* im, VpComplexF32* dst, uint32_t n);
    decltype(vpk_cvt_imag_to_complex_f32_sse2) vpk_cvt_imag_to_complex_f32_ssse3,
        vpk_cvt_imag_to_complex_f32_sse41, vpk_cvt_imag_to_complex_f32_avx;
    // One float is written per complex element. The version for parts held in two arrays is
    // vpk_cvt_phase_split_f32, further down.
    void vpk_cvt_phase_c32_sse2(const VpComplexF32* src, float* dst, int32_t n);
    decltype(vpk_cvt_phase_c32_sse2) vpk_cvt_phase_c32_ssse3, vpk_cvt_phase_c32_sse41, vpk_cvt_phase_c32_avx;
    // Magnitudes in float64 (classes 0 to 4): complex float64 interleaved or as two arrays, and scaled
    // complex int32 (sqrt(re^2 + im^2) * 2^-scale, rounded to nearest even, saturated).
    // Magnitudes in float32 by the refined estimate (classes 0 to 4): complex float32 as two arrays, and
    // complex int16.
    void vpk_cvt_magnitude_split_f32_sse2(const float* re, const float* im, float* dst, int32_t n);
    // For (3, 4) the sum is 25. With an estimate y = 0.2002 of 1/5, t = 25 * 0.2002 = 5.005, and
    // the Newton step gives 5.005 * (3 - 1.002001) * 0.5 = 4.9999925, so an error of one part in a
    // thousand falls to about 1.5 in a million.
    decltype(vpk_cvt_magnitude_split_f32_sse2) vpk_cvt_magnitude_split_f32_ssse3,
        vpk_cvt_magnitude_split_f32_sse41;
    // src holds 2n int16 values. In cs16Magnitudes the pair (0, 0) needs no final select: the sum
    // 0 multiplies the finite estimate taken of 0.5, so t and the result are both 0.
    void vpk_cvt_magnitude_cs16_f32_sse2(const int16_t* src, float* dst, int32_t n);
    decltype(vpk_cvt_magnitude_cs16_f32_sse2) vpk_cvt_magnitude_cs16_f32_ssse3,
        vpk_cvt_magnitude_cs16_f32_sse41;
    // Scaled int16 magnitudes of complex int16 (interleaved or as two arrays), every class group.
    void vpk_cvt_magnitude_scaled_cs16_sse2(const int16_t* src, int16_t* dst, int32_t n, int32_t scale);
    // In scaledRoots, (3, 4) at scale 1 gives 5 * 0.5 = 2.5, which rounds to the even 2. The
    // largest input (-32768, -32768) has root 46340.95, so it saturates to 32767 at scale 0 and
    // gives 23170 at scale 1.
    decltype(vpk_cvt_magnitude_scaled_cs16_sse2) vpk_cvt_magnitude_scaled_cs16_ssse3,
        vpk_cvt_magnitude_scaled_cs16_sse41, vpk_cvt_magnitude_scaled_cs16_avx;
    // The parts are zipped into the same (re, im) pairs as the interleaved form before squaring,
    // so both layouts share one arithmetic path and give equal results.
    void vpk_cvt_magnitude_split_scaled_s16_sse2(const int16_t* re, const int16_t* im, int16_t* dst,
                                                 int32_t n, int32_t scale);
    decltype(vpk_cvt_magnitude_split_scaled_s16_sse2) vpk_cvt_magnitude_split_scaled_s16_ssse3,
        vpk_cvt_magnitude_split_scaled_s16_sse41, vpk_cvt_magnitude_split_scaled_s16_avx;
    void vpk_cvt_magnitude_c64_sse2(const double* src, double* dst, int32_t n);
    // The parts are squared without scaling them down first, as in magnitudesF64. A part larger
    // than about 1.34e154 in size therefore squares to infinity, and so does the result, even
    // where the true magnitude is a finite double.
    decltype(vpk_cvt_magnitude_c64_sse2) vpk_cvt_magnitude_c64_ssse3, vpk_cvt_magnitude_c64_sse41;
    // magnitudeSplitF64 chooses its loop start by the alignment of a source, not of dst. Its loads
    // and stores are the unaligned kind, so alignment decides the path and not whether a call is
    // valid.
    void vpk_cvt_magnitude_split_f64_sse2(const double* re, const double* im, double* dst, int32_t n);
    decltype(vpk_cvt_magnitude_split_f64_sse2) vpk_cvt_magnitude_split_f64_ssse3,
        vpk_cvt_magnitude_split_f64_sse41;
    // A negative scale enlarges the result: (3, 4) gives 10 at scale -1 and, by ties to even, 2 at
    // scale 1. At scale 0 the pair (-2147483648, -2147483648) has root 3037000499.98 and is
    // limited to 2147483647.
    void vpk_cvt_magnitude_scaled_cs32_sse2(const int32_t* src, int32_t* dst, int32_t n, int32_t scale);
    decltype(vpk_cvt_magnitude_scaled_cs32_sse2) vpk_cvt_magnitude_scaled_cs32_ssse3,
        vpk_cvt_magnitude_scaled_cs32_sse41;
    // Two separate outputs of n floats are written, re before im. All four arrays are float
    // pointers, and only const separates the inputs from the outputs.
    void vpk_cvt_polar_to_real_imag_f32_sse2(const float* magnitude, const float* phase, float* re, float* im,
                                             int32_t n);
    decltype(vpk_cvt_polar_to_real_imag_f32_sse2) vpk_cvt_polar_to_real_imag_f32_ssse3,
        vpk_cvt_polar_to_real_imag_f32_sse41, vpk_cvt_polar_to_real_imag_f32_avx;
    // re comes before im. Exchanging them compiles but measures the angle from the other axis.
    void vpk_cvt_phase_split_f32_sse2(const float* re, const float* im, float* dst, int32_t n);
    decltype(vpk_cvt_phase_split_f32_sse2) vpk_cvt_phase_split_f32_ssse3, vpk_cvt_phase_split_f32_sse41,
        vpk_cvt_phase_split_f32_avx;
    // There is no return value, so a result outside the float range, which begins at inputs
    // slightly above 88.72, is not signalled by the call.
    void vpk_math_exp_f32_sse2(const float* src, float* dst, int32_t n);
    decltype(vpk_math_exp_f32_sse2) vpk_math_exp_f32_ssse3, vpk_math_exp_f32_sse41, vpk_math_exp_f32_avx;
    // The logarithm takes a 64-bit count and returns a 64-bit code, unlike its neighbours, and it
    // needs working memory from the caller. Storing the result or the count in 32 bits narrows it.
    int64_t vpk_math_ln_f32_sse2(const float* src, float* dst, int64_t n, void* scratch);
    decltype(vpk_math_ln_f32_sse2) vpk_math_ln_f32_ssse3, vpk_math_ln_f32_sse41, vpk_math_ln_f32_avx;
    // The in-place form still takes scratch, so working on one buffer does not free the caller
    // from supplying the other.
    int64_t vpk_math_ln_inplace_f32_sse2(float* data, int64_t n, void* scratch);
    decltype(vpk_math_ln_inplace_f32_sse2) vpk_math_ln_inplace_f32_ssse3, vpk_math_ln_inplace_f32_sse41,
        vpk_math_ln_inplace_f32_avx;
    void vpk_math_square_f32_sse2(const float* src, float* dst, int32_t n);
    decltype(vpk_math_square_f32_sse2) vpk_math_square_f32_ssse3, vpk_math_square_f32_sse41,
        vpk_math_square_f32_avx;
    // This is the interleaved counterpart of polar_to_real_imag: the same two inputs, with one
    // array of n complex results in place of two arrays.
    void vpk_cvt_polar_to_complex_f32_sse2(const float* magnitude, const float* phase, VpComplexF32* dst,
                                           int32_t n);
    decltype(vpk_cvt_polar_to_complex_f32_sse2) vpk_cvt_polar_to_complex_f32_ssse3,
        vpk_cvt_polar_to_complex_f32_sse41, vpk_cvt_polar_to_complex_f32_avx;
    void vpk_cvt_magnitude_c32_sse2(const VpComplexF32* src, float* dst, int32_t n);
    // In magnitudeKernel one special sum sends its whole group of eight to the exact root, so the
    // last bits of an element can depend on its neighbours and on the alignment of dst. A tail of
    // 3 is padded in the order 0, 1, 2, 0, 1, 2, 0, 1, which keeps foreign values from forcing
    // that choice.
    decltype(vpk_cvt_magnitude_c32_sse2) vpk_cvt_magnitude_c32_ssse3, vpk_cvt_magnitude_c32_sse41,
        vpk_cvt_magnitude_c32_avx;
    // Unlike the square and the exponential, the root returns an int32_t, so a table of function
    // pointers for all of them cannot use one type.
    int32_t vpk_math_sqrt_f32_sse2(const float* src, float* dst, int32_t n);
    decltype(vpk_math_sqrt_f32_sse2) vpk_math_sqrt_f32_ssse3, vpk_math_sqrt_f32_sse41, vpk_math_sqrt_f32_avx;
    int32_t vpk_math_sqrt_inplace_f32_sse2(float* data, int32_t n);
    decltype(vpk_math_sqrt_inplace_f32_sse2) vpk_math_sqrt_inplace_f32_ssse3, vpk_math_sqrt_inplace_f32_sse41,
        vpk_math_sqrt_inplace_f32_avx;

    // Classes 0 to 4 only: the clamp kernels with their checking layer, the conversion kernels and the
    // float64 square root (class 5 runs its own loops and has no float64 root).
    void vpk_cvt_clamp_f32_sse2(const float* level, const float* src, float* dst, int32_t n, int32_t mode);
    decltype(vpk_cvt_clamp_f32_sse2) vpk_cvt_clamp_f32_ssse3, vpk_cvt_clamp_f32_sse41;
    // The level is a pointer and comes first, ahead of the data, while the threshold functions
    // take it by value after the count.
    void vpk_cvt_clamp_inplace_f32_sse2(const float* level, float* data, int32_t n, int32_t mode);
    decltype(vpk_cvt_clamp_inplace_f32_sse2) vpk_cvt_clamp_inplace_f32_ssse3, vpk_cvt_clamp_inplace_f32_sse41;
    VpStatus vpk_cvt_threshold_f32_sse2(const float* src, float* dst, int32_t n, float level,
                                        int32_t relation);
    // This checking entry returns a VpStatus where the clamps return void. Its fifth argument is
    // named relation and theirs mode; both are int32_t, so passing one in place of the other
    // compiles.
    decltype(vpk_cvt_threshold_f32_sse2) vpk_cvt_threshold_f32_ssse3, vpk_cvt_threshold_f32_sse41;

    // The rest of the threshold family (classes 0 to 4, no class-5 copy): clamps, replacement values,
    // absolute-value and complex magnitude thresholds of further element types. No operation of vp.h reaches
    // them. Complex int16 and complex float64 arrays are (re, im) pairs of int16_t / double; counts count
    // complex elements.
    void vpk_cvt_clamp_s16_sse2(int32_t level, const int16_t* src, int16_t* dst, int32_t n, int32_t mode);
    decltype(vpk_cvt_clamp_s16_sse2) vpk_cvt_clamp_s16_ssse3, vpk_cvt_clamp_s16_sse41;
    // The level is a pointer to double here but a plain int32_t in the int16 clamp above. The
    // levels of the floating-point clamps are passed by address and those of the integer clamps by
    // value.
    void vpk_cvt_clamp_f64_sse2(const double* level, const double* src, double* dst, int32_t n, int32_t mode);
    decltype(vpk_cvt_clamp_f64_sse2) vpk_cvt_clamp_f64_ssse3, vpk_cvt_clamp_f64_sse41;
    void vpk_cvt_clamp_inplace_f64_sse2(const double* level, double* data, int32_t n, int32_t mode);
    decltype(vpk_cvt_clamp_inplace_f64_sse2) vpk_cvt_clamp_inplace_f64_ssse3, vpk_cvt_clamp_inplace_f64_sse41;
    // The int32 clamps carry their direction in the name and have no mode argument. Their level
    // also comes last instead of first.
    void vpk_cvt_clamp_below_s32_sse2(const int32_t* src, int32_t* dst, int32_t n, int32_t level);
    decltype(vpk_cvt_clamp_below_s32_sse2) vpk_cvt_clamp_below_s32_ssse3, vpk_cvt_clamp_below_s32_sse41;
    void vpk_cvt_clamp_below_inplace_s32_sse2(int32_t* data, int32_t n, int32_t level);
    decltype(vpk_cvt_clamp_below_inplace_s32_sse2) vpk_cvt_clamp_below_inplace_s32_ssse3,
        vpk_cvt_clamp_below_inplace_s32_sse41;
    // Above and below have identical types, so calling the wrong one is not caught by the
    // compiler.
    void vpk_cvt_clamp_above_s32_sse2(const int32_t* src, int32_t* dst, int32_t n, int32_t level);
    decltype(vpk_cvt_clamp_above_s32_sse2) vpk_cvt_clamp_above_s32_ssse3, vpk_cvt_clamp_above_s32_sse41;
    void vpk_cvt_clamp_above_inplace_s32_sse2(int32_t* data, int32_t n, int32_t level);
    decltype(vpk_cvt_clamp_above_inplace_s32_sse2) vpk_cvt_clamp_above_inplace_s32_ssse3,
        vpk_cvt_clamp_above_inplace_s32_sse41;
    // The replacement is separate from the limit, so an element that is replaced can become
    // something far from level. Both are const float pointers in the order level, value, and
    // exchanging them compiles.
    void vpk_cvt_replace_below_f32_sse2(const float* src, float* dst, int32_t n, const float* level,
                                        const float* value);
    decltype(vpk_cvt_replace_below_f32_sse2) vpk_cvt_replace_below_f32_ssse3, vpk_cvt_replace_below_f32_sse41;
    void vpk_cvt_replace_above_f32_sse2(const float* src, float* dst, int32_t n, const float* level,
                                        const float* value);
    decltype(vpk_cvt_replace_above_f32_sse2) vpk_cvt_replace_above_f32_ssse3, vpk_cvt_replace_above_f32_sse41;
    // Level and value must be doubles as well as the data; a pointer to a float constant is
    // rejected by the compiler.
    void vpk_cvt_replace_below_f64_sse2(const double* src, double* dst, int32_t n, const double* level,
                                        const double* value);
    decltype(vpk_cvt_replace_below_f64_sse2) vpk_cvt_replace_below_f64_ssse3, vpk_cvt_replace_below_f64_sse41;
    void vpk_cvt_replace_above_f64_sse2(const double* src, double* dst, int32_t n, const double* level,
                                        const double* value);
    decltype(vpk_cvt_replace_above_f64_sse2) vpk_cvt_replace_above_f64_ssse3, vpk_cvt_replace_above_f64_sse41;
    // There is one array for input and output, so the original elements are lost. Keep a copy or
    // use the two-array form if they are needed later.
    void vpk_cvt_replace_below_inplace_f64_sse2(double* data, int32_t n, const double* level,
                                                const double* value);
    decltype(vpk_cvt_replace_below_inplace_f64_sse2) vpk_cvt_replace_below_inplace_f64_ssse3,
        vpk_cvt_replace_below_inplace_f64_sse41;
    void vpk_cvt_replace_above_inplace_f64_sse2(double* data, int32_t n, const double* level,
                                                const double* value);
    decltype(vpk_cvt_replace_above_inplace_f64_sse2) vpk_cvt_replace_above_inplace_f64_ssse3,
        vpk_cvt_replace_above_inplace_f64_sse41;
    // Level and value are int32_t although the elements are int16_t, so a caller can pass numbers
    // that no element can hold without a compiler warning.
    void vpk_cvt_replace_below_s16_sse2(const int16_t* src, int16_t* dst, int32_t n, int32_t level,
                                        int32_t value);
    decltype(vpk_cvt_replace_below_s16_sse2) vpk_cvt_replace_below_s16_ssse3, vpk_cvt_replace_below_s16_sse41;
    void vpk_cvt_replace_above_s16_sse2(const int16_t* src, int16_t* dst, int32_t n, int32_t level,
                                        int32_t value);
    decltype(vpk_cvt_replace_above_s16_sse2) vpk_cvt_replace_above_s16_ssse3, vpk_cvt_replace_above_s16_sse41;
    // The arguments run as a low pair and then a high pair, each as limit and replacement. All
    // four have the same type, so the order has to be checked by eye at each call.
    void vpk_cvt_replace_outside_f32_sse2(const float* src, float* dst, int32_t n, const float* lowLevel,
                                          const float* lowValue, const float* highLevel,
                                          const float* highValue);
    decltype(vpk_cvt_replace_outside_f32_sse2) vpk_cvt_replace_outside_f32_ssse3,
        vpk_cvt_replace_outside_f32_sse41;
    void vpk_cvt_replace_outside_inplace_f32_sse2(float* data, int32_t n, const float* lowLevel,
                                                  const float* lowValue, const float* highLevel,
                                                  const float* highValue);
    decltype(vpk_cvt_replace_outside_inplace_f32_sse2) vpk_cvt_replace_outside_inplace_f32_ssse3,
        vpk_cvt_replace_outside_inplace_f32_sse41;
    // The same four arguments follow the count here, in the same order, but as pointers to double.
    void vpk_cvt_replace_outside_f64_sse2(const double* src, double* dst, int32_t n, const double* lowLevel,
                                          const double* lowValue, const double* highLevel,
                                          const double* highValue);
    decltype(vpk_cvt_replace_outside_f64_sse2) vpk_cvt_replace_outside_f64_ssse3,
        vpk_cvt_replace_outside_f64_sse41;
    void vpk_cvt_replace_outside_inplace_f64_sse2(double* data, int32_t n, const double* lowLevel,
                                                  const double* lowValue, const double* highLevel,
                                                  const double* highValue);
    decltype(vpk_cvt_replace_outside_inplace_f64_sse2) vpk_cvt_replace_outside_inplace_f64_ssse3,
        vpk_cvt_replace_outside_inplace_f64_sse41;
    // The integer forms take the four numbers by value, so no variables have to stay alive for the
    // call.
    void vpk_cvt_replace_outside_s16_sse2(const int16_t* src, int16_t* dst, int32_t n, int32_t lowLevel,
                                          int32_t lowValue, int32_t highLevel, int32_t highValue);
    decltype(vpk_cvt_replace_outside_s16_sse2) vpk_cvt_replace_outside_s16_ssse3,
        vpk_cvt_replace_outside_s16_sse41;
    void vpk_cvt_replace_outside_inplace_s16_sse2(int16_t* data, int32_t n, int32_t lowLevel,
                                                  int32_t lowValue, int32_t highLevel, int32_t highValue);
    decltype(vpk_cvt_replace_outside_inplace_s16_sse2) vpk_cvt_replace_outside_inplace_s16_ssse3,
        vpk_cvt_replace_outside_inplace_s16_sse41;
    void vpk_cvt_replace_outside_s32_sse2(const int32_t* src, int32_t* dst, int32_t n, int32_t lowLevel,
                                          int32_t lowValue, int32_t highLevel, int32_t highValue);
    decltype(vpk_cvt_replace_outside_s32_sse2) vpk_cvt_replace_outside_s32_ssse3,
        vpk_cvt_replace_outside_s32_sse41;
    // The element type and the limits are both int32_t, so unlike the int16 form every limit that
    // can be passed is also a possible element value.
    void vpk_cvt_replace_outside_inplace_s32_sse2(int32_t* data, int32_t n, int32_t lowLevel,
                                                  int32_t lowValue, int32_t highLevel, int32_t highValue);
    decltype(vpk_cvt_replace_outside_inplace_s32_sse2) vpk_cvt_replace_outside_inplace_s32_ssse3,
        vpk_cvt_replace_outside_inplace_s32_sse41;
    // The comparison concerns size, not signed value: against a level of 3, the element -5 counts
    // as above, although -5 is the smaller number.
    void vpk_cvt_clamp_abs_above_f32_sse2(const float* src, float* dst, int32_t n, const float* level);
    decltype(vpk_cvt_clamp_abs_above_f32_sse2) vpk_cvt_clamp_abs_above_f32_ssse3,
        vpk_cvt_clamp_abs_above_f32_sse41;
    void vpk_cvt_clamp_abs_below_f32_sse2(const float* src, float* dst, int32_t n, const float* level);
    decltype(vpk_cvt_clamp_abs_below_f32_sse2) vpk_cvt_clamp_abs_below_f32_ssse3,
        vpk_cvt_clamp_abs_below_f32_sse41;
    void vpk_cvt_clamp_abs_above_f64_sse2(const double* src, double* dst, int32_t n, const double* level);
    decltype(vpk_cvt_clamp_abs_above_f64_sse2) vpk_cvt_clamp_abs_above_f64_ssse3,
        vpk_cvt_clamp_abs_above_f64_sse41;
    void vpk_cvt_clamp_abs_below_f64_sse2(const double* src, double* dst, int32_t n, const double* level);
    decltype(vpk_cvt_clamp_abs_below_f64_sse2) vpk_cvt_clamp_abs_below_f64_ssse3,
        vpk_cvt_clamp_abs_below_f64_sse41;
    // The sizes of int16 elements run from 0 to 32768, since -32768 is included. An int32_t level
    // can express that upper end and an int16_t could not.
    void vpk_cvt_clamp_abs_above_s16_sse2(const int16_t* src, int16_t* dst, int32_t n, int32_t level);
    decltype(vpk_cvt_clamp_abs_above_s16_sse2) vpk_cvt_clamp_abs_above_s16_ssse3,
        vpk_cvt_clamp_abs_above_s16_sse41;
    void vpk_cvt_clamp_abs_below_s16_sse2(const int16_t* src, int16_t* dst, int32_t n, int32_t level);
    decltype(vpk_cvt_clamp_abs_below_s16_sse2) vpk_cvt_clamp_abs_below_s16_ssse3,
        vpk_cvt_clamp_abs_below_s16_sse41;
    // For int32 elements the size of -2147483648 is 2147483648, which the int32_t level cannot
    // express.
    void vpk_cvt_clamp_abs_above_s32_sse2(const int32_t* src, int32_t* dst, int32_t n, int32_t level);
    decltype(vpk_cvt_clamp_abs_above_s32_sse2) vpk_cvt_clamp_abs_above_s32_ssse3,
        vpk_cvt_clamp_abs_above_s32_sse41;
    void vpk_cvt_clamp_abs_below_s32_sse2(const int32_t* src, int32_t* dst, int32_t n, int32_t level);
    decltype(vpk_cvt_clamp_abs_below_s32_sse2) vpk_cvt_clamp_abs_below_s32_ssse3,
        vpk_cvt_clamp_abs_below_s32_sse41;
    // value points at two int16_t, the real and imaginary parts of the replacement, not at one
    // number. A magnitude can reach 46340.95, beyond int16, and the int32_t level covers that
    // range.
    void vpk_cvt_replace_magnitude_below_cs16_sse2(const int16_t* src, int16_t* dst, int32_t n, int32_t level,
                                                   const int16_t* value);
    decltype(vpk_cvt_replace_magnitude_below_cs16_sse2) vpk_cvt_replace_magnitude_below_cs16_ssse3,
        vpk_cvt_replace_magnitude_below_cs16_sse41;
    void vpk_cvt_replace_magnitude_above_cs16_sse2(const int16_t* src, int16_t* dst, int32_t n, int32_t level,
                                                   const int16_t* value);
    decltype(vpk_cvt_replace_magnitude_above_cs16_sse2) vpk_cvt_replace_magnitude_above_cs16_ssse3,
        vpk_cvt_replace_magnitude_above_cs16_sse41;
    // The decision is made on the element as a whole: (3, 4) has magnitude 5 and is compared as 5,
    // not part by part. Here value is one VpComplexF32.
    void vpk_cvt_replace_magnitude_below_c32_sse2(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                                  const float* level, const VpComplexF32* value);
    decltype(vpk_cvt_replace_magnitude_below_c32_sse2) vpk_cvt_replace_magnitude_below_c32_ssse3,
        vpk_cvt_replace_magnitude_below_c32_sse41;
    void vpk_cvt_replace_magnitude_above_c32_sse2(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                                  const float* level, const VpComplexF32* value);
    decltype(vpk_cvt_replace_magnitude_above_c32_sse2) vpk_cvt_replace_magnitude_above_c32_ssse3,
        vpk_cvt_replace_magnitude_above_c32_sse41;
    // value points at two doubles while level points at one. The types are the same, so exchanging
    // them compiles and reads one double past the level.
    void vpk_cvt_replace_magnitude_below_c64_sse2(const double* src, double* dst, int32_t n,
                                                  const double* level, const double* value);
    decltype(vpk_cvt_replace_magnitude_below_c64_sse2) vpk_cvt_replace_magnitude_below_c64_ssse3,
        vpk_cvt_replace_magnitude_below_c64_sse41;
    void vpk_cvt_replace_magnitude_above_c64_sse2(const double* src, double* dst, int32_t n,
                                                  const double* level, const double* value);
    decltype(vpk_cvt_replace_magnitude_above_c64_sse2) vpk_cvt_replace_magnitude_above_c64_ssse3,
        vpk_cvt_replace_magnitude_above_c64_sse41;
    // data holds 2n doubles for a count of n complex elements.
    void vpk_cvt_replace_magnitude_below_inplace_c64_sse2(double* data, int32_t n, const double* level,
                                                          const double* value);
    decltype(vpk_cvt_replace_magnitude_below_inplace_c64_sse2)
        vpk_cvt_replace_magnitude_below_inplace_c64_ssse3,
        vpk_cvt_replace_magnitude_below_inplace_c64_sse41;
    void vpk_cvt_replace_magnitude_above_inplace_c64_sse2(double* data, int32_t n, const double* level,
                                                          const double* value);
    decltype(vpk_cvt_replace_magnitude_above_inplace_c64_sse2)
        vpk_cvt_replace_magnitude_above_inplace_c64_ssse3,
        vpk_cvt_replace_magnitude_above_inplace_c64_sse41;
    // The clamp family keeps its own argument order, with level ahead of the arrays and mode at
    // the end, while the replacing functions above put level after the count.
    void vpk_cvt_clamp_magnitude_cs16_sse2(int32_t level, const int16_t* src, int16_t* dst, int32_t n,
                                           int32_t mode);
    decltype(vpk_cvt_clamp_magnitude_cs16_sse2) vpk_cvt_clamp_magnitude_cs16_ssse3,
        vpk_cvt_clamp_magnitude_cs16_sse41;
    void vpk_cvt_clamp_magnitude_c64_sse2(const double* level, const double* src, double* dst, int32_t n,
                                          int32_t mode);
    decltype(vpk_cvt_clamp_magnitude_c64_sse2) vpk_cvt_clamp_magnitude_c64_ssse3,
        vpk_cvt_clamp_magnitude_c64_sse41;
    // No replacement is passed, only a level, so the caller cannot choose the phase of a changed
    // element as it can with the replacing functions.
    void vpk_cvt_clamp_magnitude_c32_sse2(const float* level, const VpComplexF32* src, VpComplexF32* dst,
                                          int32_t n, int32_t mode);
    decltype(vpk_cvt_clamp_magnitude_c32_sse2) vpk_cvt_clamp_magnitude_c32_ssse3,
        vpk_cvt_clamp_magnitude_c32_sse41;
    void vpk_cvt_clamp_magnitude_inplace_c32_sse2(const float* level, VpComplexF32* data, int32_t n,
                                                  int32_t mode);
    decltype(vpk_cvt_clamp_magnitude_inplace_c32_sse2) vpk_cvt_clamp_magnitude_inplace_c32_ssse3,
        vpk_cvt_clamp_magnitude_inplace_c32_sse41;
    // Widening a float to a double is exact. The destination needs 8n bytes for 4n of source.
    void vpk_cvt_f32_to_f64_sse2(const float* src, double* dst, int32_t n);
    decltype(vpk_cvt_f32_to_f64_sse2) vpk_cvt_f32_to_f64_ssse3, vpk_cvt_f32_to_f64_sse41;
    // Narrowing can round, and a double can lie outside the float range. The void return leaves
    // the caller to check for that.
    void vpk_cvt_f64_to_f32_sse2(const double* src, float* dst, int32_t n);
    decltype(vpk_cvt_f64_to_f32_sse2) vpk_cvt_f64_to_f32_ssse3, vpk_cvt_f64_to_f32_sse41;
    int32_t vpk_math_sqrt_f64_sse2(const double* src, double* dst, int32_t n);
    decltype(vpk_math_sqrt_f64_sse2) vpk_math_sqrt_f64_ssse3, vpk_math_sqrt_f64_sse41;
    // The in-place float64 root returns a VpStatus, whereas the two-array form above it returns a
    // plain int32_t.
    VpStatus vpk_math_sqrt_inplace_f64_sse2(double* data, int32_t n);
    decltype(vpk_math_sqrt_inplace_f64_sse2) vpk_math_sqrt_inplace_f64_ssse3, vpk_math_sqrt_inplace_f64_sse41;

    // Squares of float64, complex float32 and complex float64 (interleaved re, im; counts in elements).
    void vpk_math_square_f64_sse2(const double* src, double* dst, int32_t n);
    decltype(vpk_math_square_f64_sse2) vpk_math_square_f64_ssse3, vpk_math_square_f64_sse41;
    // A complex square mixes both parts, (a + bi)^2 = (a^2 - b^2) + 2ab i, so (3, 4) gives (-7,
    // 24). It is not the float32 square applied to 2n floats.
    void vpk_math_square_c32_sse2(const VpComplexF32* src, VpComplexF32* dst, int32_t n);
    decltype(vpk_math_square_c32_sse2) vpk_math_square_c32_ssse3, vpk_math_square_c32_sse41;
    void vpk_math_square_c64_sse2(const double* src, double* dst, int32_t n);
    decltype(vpk_math_square_c64_sse2) vpk_math_square_c64_ssse3, vpk_math_square_c64_sse41;

    // Classes 0-1 and 4: integer squares scaled by 2^-scale, ties to even, saturated (cs16: interleaved
    // (re, im) int16, count in complex elements).
    void vpk_math_square_scaled_u8_sse2(const uint8_t* src, uint8_t* dst, int32_t n, int32_t scale);
    // There is no ssse3 member, so classes 2 and 3 have no entry in this scaled group. As an
    // example of the rule, 200 squared is 40000, giving 156 at scale 8 (from 156.25) and 255 at
    // scale 0.
    decltype(vpk_math_square_scaled_u8_sse2) vpk_math_square_scaled_u8_sse41;
    // The square of -32768 is 2^30. At scale 15 that is 32768, one above the maximum, so it
    // saturates to 32767.
    void vpk_math_square_scaled_s16_sse2(const int16_t* src, int16_t* dst, int32_t n, int32_t scale);
    decltype(vpk_math_square_scaled_s16_sse2) vpk_math_square_scaled_s16_sse41;
    // The square of 65535 is 4294836225, which fits an unsigned 32-bit integer but not a signed
    // one. At scale 16 the result is 65534.
    void vpk_math_square_scaled_u16_sse2(const uint16_t* src, uint16_t* dst, int32_t n, int32_t scale);
    decltype(vpk_math_square_scaled_u16_sse2) vpk_math_square_scaled_u16_sse41;
    // The imaginary part 2ab of (-32768, -32768) is 2^31, one more than int32 holds. For a tie,
    // (3, 4) gives (-7, 24), and at scale 1 the real part -3.5 rounds to the even -4.
    void vpk_math_square_scaled_cs16_sse2(const int16_t* src, int16_t* dst, int32_t n, int32_t scale);
    decltype(vpk_math_square_scaled_cs16_sse2) vpk_math_square_scaled_cs16_sse41;

    // Classes 0 to 4: dst[i] = table[src[i]] through a caller's 256-entry table.
    void vpk_math_lookup_u8_sse2(const uint8_t* src, uint8_t* dst, int32_t n, const uint8_t* table);
    // The table must have all 256 entries even if the data uses few values, because a uint8_t
    // index can take each value from 0 to 255 and there is no length argument.
    decltype(vpk_math_lookup_u8_sse2) vpk_math_lookup_u8_ssse3, vpk_math_lookup_u8_sse41;

    // Classes 0 to 4: integer roots scaled by 2^-scale, nearest with ties to even, saturated; negative
    // elements give 0 and a nonzero result of the signed kernels.
    int32_t vpk_math_sqrt_s16_scaled_sse2(const int16_t* src, int16_t* dst, int32_t n, int32_t scale);
    // At scale 1, 25 gives 2.5 and becomes 2 while 49 gives 3.5 and becomes 4. The return value is
    // how a caller learns that a 0 in dst came from a negative element.
    decltype(vpk_math_sqrt_s16_scaled_sse2) vpk_math_sqrt_s16_scaled_ssse3, vpk_math_sqrt_s16_scaled_sse41;
    // Unsigned elements cannot be negative, so there is no condition to return. The root of 65535
    // is 255.998 and rounds to 256 at scale 0.
    void vpk_math_sqrt_u16_scaled_sse2(const uint16_t* src, uint16_t* dst, int32_t n, int32_t scale);
    decltype(vpk_math_sqrt_u16_scaled_sse2) vpk_math_sqrt_u16_scaled_ssse3, vpk_math_sqrt_u16_scaled_sse41;
    // The root of 2147483647 is 46340.95, which saturates to 32767 at scale 0 and gives 23170 at
    // scale 1, so the full input range needs a scale of at least 1.
    int32_t vpk_math_sqrt_s32_s16_scaled_sse2(const int32_t* src, int16_t* dst, int32_t n, int32_t scale);
    decltype(vpk_math_sqrt_s32_s16_scaled_sse2) vpk_math_sqrt_s32_s16_scaled_ssse3,
        vpk_math_sqrt_s32_s16_scaled_sse41;
    // The root of the largest int64 value is about 3.037e9. It still saturates at scale 16, where
    // it is 46340.95, and first fits at scale 17 with 23170.
    int32_t vpk_math_sqrt_s64_s16_scaled_sse2(const int64_t* src, int16_t* dst, int32_t n, int32_t scale);
    decltype(vpk_math_sqrt_s64_s16_scaled_sse2) vpk_math_sqrt_s64_s16_scaled_ssse3,
        vpk_math_sqrt_s64_s16_scaled_sse41;
    // Complex int16 (interleaved re, im; n complex elements): principal root times 2^-scale, two real roots
    // per element (direct) or one root and one division with the parts limited to the int32 range first.
    void vpk_math_sqrt_cs16_scaled_sse2(const int16_t* src, int16_t* dst, int32_t n, int32_t scale);
    // The principal root of (3, 4) is (2, 1). A part never exceeds the square root of the
    // magnitude, about 215.3 for int16 input, so only scales below -7 can bring saturation into
    // play.
    decltype(vpk_math_sqrt_cs16_scaled_sse2) vpk_math_sqrt_cs16_scaled_ssse3, vpk_math_sqrt_cs16_scaled_sse41;
    // With one root and one division, (3, 4) has magnitude 5, the real part is sqrt((5 + 3) / 2) =
    // 2, and the imaginary part follows as 4 / (2 * 2) = 1.
    void vpk_math_sqrt_cs16_scaled_clamped_sse2(const int16_t* src, int16_t* dst, int32_t n, int32_t scale);
    decltype(vpk_math_sqrt_cs16_scaled_clamped_sse2) vpk_math_sqrt_cs16_scaled_clamped_ssse3,
        vpk_math_sqrt_cs16_scaled_clamped_sse41;

    // Classes 2-3: principal square root of n complex float64 elements stored as interleaved (re, im).
    void vpk_math_sqrt_c64_ssse3(const double* src, double* dst, int32_t n);
    // Classes 0-1 and 4: the same root with the quotients of each pair from one division.
    decltype(vpk_math_sqrt_c64_ssse3) vpk_math_sqrt_c64_sse2, vpk_math_sqrt_c64_sse41;

    // Classes 0 to 4: natural logarithm of float64 elements into float64 or float32 results; return code 0,
    // 2 (first special element in the zero class) or 4 (first one with its sign bit set).
    int64_t vpk_math_ln_f64_sse2(const double* src, double* dst, int64_t n);
    decltype(vpk_math_ln_f64_sse2) vpk_math_ln_f64_ssse3, vpk_math_ln_f64_sse41;
    // The input stays float64 and only the results are narrowed, so dst needs 4n bytes for 8n of
    // source. The return codes are those of the float64 form.
    int64_t vpk_math_ln_f64_to_f32_sse2(const double* src, float* dst, int64_t n);
    decltype(vpk_math_ln_f64_to_f32_sse2) vpk_math_ln_f64_to_f32_ssse3, vpk_math_ln_f64_to_f32_sse41;
    // Classes 0 to 4: round(ln x * s) of int32 / int16 elements with s = *scale or 2^-sf (the scale
    // function writes 2^-sf for -127 <= sf <= 126); zero and negative elements give the destination type's
    // most negative value and the codes above. scratch: 16-byte aligned, 32 + 4n bytes (32 + 8n in place).
    int64_t vpk_math_ln_scaled_s32_sse2(const int32_t* src, int32_t* dst, int64_t n, const float* scale,
                                        void* scratch);
    // With *scale = 16, the element 1000 gives 6.9078 * 16 = 110.52 and is stored as 111. A zero
    // is stored as -2147483648. For n = 100 the scratch area is 32 + 400 = 432 bytes.
    decltype(vpk_math_ln_scaled_s32_sse2) vpk_math_ln_scaled_s32_ssse3, vpk_math_ln_scaled_s32_sse41;
    // In place, the scratch area for n = 100 grows to 32 + 800 = 832 bytes, so a buffer sized for
    // the two-array form is too small.
    int64_t vpk_math_ln_scaled_inplace_s32_sse2(int32_t* data, int64_t n, const float* scale, void* scratch);
    decltype(vpk_math_ln_scaled_inplace_s32_sse2) vpk_math_ln_scaled_inplace_s32_ssse3,
        vpk_math_ln_scaled_inplace_s32_sse41;
    // This form takes the exponent sf instead of a scale pointer. The logarithm of the largest
    // int32 is 21.49, so at sf = -10 it scales to about 22003 and fits int16, while at sf = -11 it
    // would be about 44006.
    int64_t vpk_math_ln_scaled_s32_to_s16_sse2(const int32_t* src, int16_t* dst, int64_t n, int32_t sf,
                                               void* scratch);
    decltype(vpk_math_ln_scaled_s32_to_s16_sse2) vpk_math_ln_scaled_s32_to_s16_ssse3,
        vpk_math_ln_scaled_s32_to_s16_sse41;
    int64_t vpk_math_ln_scaled_s16_sse2(const int16_t* src, int16_t* dst, int64_t n, int32_t sf,
                                        void* scratch);
    decltype(vpk_math_ln_scaled_s16_sse2) vpk_math_ln_scaled_s16_ssse3, vpk_math_ln_scaled_s16_sse41;
    // Zero and negative elements become -32768. The logarithm of 32767 is 10.40, so its scaled
    // value stays inside int16 down to sf = -11, where it is about 21293.
    int64_t vpk_math_ln_scaled_inplace_s16_sse2(int16_t* data, int64_t n, int32_t sf, void* scratch);
    decltype(vpk_math_ln_scaled_inplace_s16_sse2) vpk_math_ln_scaled_inplace_s16_ssse3,
        vpk_math_ln_scaled_inplace_s16_sse41;
    // sf = 3 writes 0.125. The limits on sf keep the factor a normal float: -127 gives 2^127, the
    // largest power of two in range, and 126 gives 2^-126, the smallest normal value.
    void vpk_math_ln_scale_f32_sse2(int32_t sf, float* scale);
    decltype(vpk_math_ln_scale_f32_sse2) vpk_math_ln_scale_f32_ssse3, vpk_math_ln_scale_f32_sse41;
    // Their table: 65 entries of (r, r, hi, lo), 32-byte aligned.
    extern const double vp_tab_math_ln_f64[65 * 4];

    // Classes 0 to 4: principal square root of n complex float32 elements (eight per step with an exact
    // fallback in classes 0-3, four per step with per-lane exact guards in class 4).
    void vpk_math_sqrt_c32_sse2(const VpComplexF32* src, VpComplexF32* dst, int32_t n);
    // The sse41 member guards each lane and the other two guard a whole step, so results for the
    // same element are not promised to match bit for bit across classes.
    decltype(vpk_math_sqrt_c32_sse2) vpk_math_sqrt_c32_ssse3, vpk_math_sqrt_c32_sse41;
    // Classes 0 to 4: principal square root of n complex int16 elements, rounded by the MXCSR mode,
    // saturated.
    void vpk_math_sqrt_cs16_sse2(const int16_t* src, int16_t* dst, int32_t n);
    // The result depends on the caller's rounding mode: for (6, 0) the root 2.449 becomes 2 under
    // round to nearest and 3 under round up. Code that needs repeatable output must set the mode
    // before the call.
    decltype(vpk_math_sqrt_cs16_sse2) vpk_math_sqrt_cs16_ssse3, vpk_math_sqrt_cs16_sse41;

    // Only an avx member exists, so the signature is written out here instead of being derived.
    // The two extra integers make its type differ from vpk_math_square_f32_avx, and the two cannot
    // share a function pointer.
    void vpk_math_square_block_f32_avx(const float* src, float* dst, int32_t n, int32_t streaming,
                                       int32_t prefetchDistance);
}

// Stand-ins for variants not built yet: each answers kNotBuilt. Remove an entry when its variant lands.
#include "core/dispatch_tables.h"
#include "core/runtime.h"

extern "C" {
// Placeholder entry points for the SSE2, SSSE3, SSE4.1 and AVX forms of the clamp, convert, abs,
// exp, ln, square, sqrt and complex-number primitives, so that references to these symbols link.
// The parameters are unnamed and unread, so null pointers, a zero or negative count and ordinary
// input all give the same status, and no destination element is written. C linkage keeps parameter
// types out of the symbol, so a real variant defined under the same name collides with its entry
// here at link time even if its signature differs.
VpStatus vp_clamp_below_f32_sse2(const float*, float*, int32_t, float) { return vpk::kNotBuilt; }
VpStatus vp_clamp_below_f32_ssse3(const float*, float*, int32_t, float) { return vpk::kNotBuilt; }
VpStatus vp_clamp_below_f32_sse41(const float*, float*, int32_t, float) { return vpk::kNotBuilt; }
VpStatus vp_clamp_below_f32_avx(const float*, float*, int32_t, float) { return vpk::kNotBuilt; }
VpStatus vp_clamp_above_f32_sse2(const float*, float*, int32_t, float) { return vpk::kNotBuilt; }
VpStatus vp_clamp_above_f32_ssse3(const float*, float*, int32_t, float) { return vpk::kNotBuilt; }
VpStatus vp_clamp_above_f32_sse41(const float*, float*, int32_t, float) { return vpk::kNotBuilt; }
VpStatus vp_clamp_above_f32_avx(const float*, float*, int32_t, float) { return vpk::kNotBuilt; }
// The in-place forms take a single pointer for source and destination. As nothing is stored before
// the status comes back, the caller's array still holds its original input and can be handed to
// another implementation.
VpStatus vp_clamp_above_inplace_f32_sse2(float*, int32_t, float) { return vpk::kNotBuilt; }
VpStatus vp_clamp_above_inplace_f32_ssse3(float*, int32_t, float) { return vpk::kNotBuilt; }
VpStatus vp_clamp_above_inplace_f32_sse41(float*, int32_t, float) { return vpk::kNotBuilt; }
VpStatus vp_clamp_above_inplace_f32_avx(float*, int32_t, float) { return vpk::kNotBuilt; }
// Element sizes differ between the two pointers here: for a count of 4, a float source spans 16
// bytes and a double destination 32. The two conversion directions therefore have different
// function types, and a pointer to one cannot stand in for the other without a cast.
VpStatus vp_convert_f32_to_f64_sse2(const float*, double*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_convert_f32_to_f64_ssse3(const float*, double*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_convert_f32_to_f64_sse41(const float*, double*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_convert_f32_to_f64_avx(const float*, double*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_convert_f64_to_f32_sse2(const double*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_convert_f64_to_f32_ssse3(const double*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_convert_f64_to_f32_sse41(const double*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_convert_f64_to_f32_avx(const double*, float*, int32_t) { return vpk::kNotBuilt; }
// The abs, exp, ln, square and sqrt entries that are not in place share one function type, so the
// compiler accepts any of them where another was meant; only the name tells them apart.
VpStatus vp_abs_f32_sse2(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_abs_f32_ssse3(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_abs_f32_sse41(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_abs_f32_avx(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_exp_f32_sse2(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_exp_f32_ssse3(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_exp_f32_sse41(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_exp_f32_avx(const float*, float*, int32_t) { return vpk::kNotBuilt; }
// Input values are not examined, so zero or negative elements raise no floating-point flags and
// produce no infinity or NaN here.
VpStatus vp_ln_f32_sse2(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_ln_f32_ssse3(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_ln_f32_sse41(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_ln_f32_avx(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_square_f32_sse2(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_square_f32_ssse3(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_square_f32_sse41(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_square_f32_avx(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_sqrt_f32_sse2(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_sqrt_f32_ssse3(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_sqrt_f32_sse41(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_sqrt_f32_avx(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_sqrt_inplace_f32_sse2(float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_sqrt_inplace_f32_ssse3(float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_sqrt_inplace_f32_sse41(float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_sqrt_inplace_f32_avx(float*, int32_t) { return vpk::kNotBuilt; }
// Both sources are const float*, so swapping them at a call compiles silently, and the unnamed
// parameters give no hint of their order.
VpStatus vp_polar_to_complex_f32_sse2(const float*, const float*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_polar_to_complex_f32_ssse3(const float*, const float*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_polar_to_complex_f32_sse41(const float*, const float*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_polar_to_complex_f32_avx(const float*, const float*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
// These return a status, while phaseKernel returns void and takes its complex input as 2n
// interleaved floats. A variant built on that kernel has to supply the VpStatus itself and pass
// the VpComplexF32 array as floats. Unlike the kernel, these entries leave the MXCSR flags as they
// were.
VpStatus vp_phase_c32_sse2(const VpComplexF32*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_phase_c32_ssse3(const VpComplexF32*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_phase_c32_sse41(const VpComplexF32*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_phase_c32_avx(const VpComplexF32*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_magnitude_c32_sse2(const VpComplexF32*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_magnitude_c32_ssse3(const VpComplexF32*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_magnitude_c32_sse41(const VpComplexF32*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_magnitude_c32_avx(const VpComplexF32*, float*, int32_t) { return vpk::kNotBuilt; }
// Same function type as the polar entries above, so exchanging the two compiles without a
// diagnostic.
VpStatus vp_real_imag_to_complex_f32_sse2(const float*, const float*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_real_imag_to_complex_f32_ssse3(const float*, const float*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_real_imag_to_complex_f32_sse41(const float*, const float*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_real_imag_to_complex_f32_avx(const float*, const float*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
}

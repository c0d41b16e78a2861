// Stand-ins for variants not built yet: each answers kNotBuilt. Remove an entry when its variant lands.
#include "core/dispatch_tables.h"
#include "core/runtime.h"

extern "C" {
VpStatus vp_fill_f32_sse2(float, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_fill_f32_ssse3(float, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_fill_f32_sse41(float, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_fill_f32_avx(float, float*, int32_t) { return vpk::kNotBuilt; }
// The complex value arrives by value and is dropped; the destination is not even partly filled.
VpStatus vp_fill_c32_sse2(VpComplexF32, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_fill_c32_ssse3(VpComplexF32, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_fill_c32_sse41(VpComplexF32, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_fill_c32_avx(VpComplexF32, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_zero_f32_sse2(float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_zero_f32_ssse3(float*, int32_t) { return vpk::kNotBuilt; }
// The only movbe entry: class 3 has a float32 zero of its own, apart from the other fills and
// zeroes.
VpStatus vp_zero_f32_movbe(float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_zero_f32_sse41(float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_zero_f32_avx(float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_zero_bytes_sse2(void*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_zero_bytes_ssse3(void*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_zero_bytes_sse41(void*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_zero_bytes_avx(void*, int32_t) { return vpk::kNotBuilt; }
// The destination keeps its old contents, so a caller that drops the status carries on with stale
// data.
VpStatus vp_copy_f32_sse2(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_copy_f32_ssse3(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_copy_f32_sse41(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_copy_f32_avx(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_copy_bytes_sse2(const void*, void*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_copy_bytes_ssse3(const void*, void*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_copy_bytes_sse41(const void*, void*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_copy_bytes_avx(const void*, void*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_move_f32_sse2(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_move_f32_ssse3(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_move_f32_sse41(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_move_f32_avx(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_reverse_f32_sse2(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_reverse_f32_ssse3(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_reverse_f32_sse41(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_reverse_f32_avx(const float*, float*, int32_t) { return vpk::kNotBuilt; }
// The class lists differ by operation: sse2 and avx for this one and the subtraction, with ssse3
// added for the multiplication after them. Look for an existing definition before adding a line,
// since two definitions of one C name do not link.
VpStatus vp_add_inplace_f32_sse2(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_add_inplace_f32_avx(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_sub_inplace_f32_sse2(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_sub_inplace_f32_avx(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_mul_inplace_f32_sse2(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_mul_inplace_f32_ssse3(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_mul_inplace_f32_avx(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_div_inplace_f32_sse2(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_div_inplace_f32_ssse3(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_div_inplace_f32_sse41(const float*, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_div_inplace_f32_avx(const float*, float*, int32_t) { return vpk::kNotBuilt; }
// The scalar comes before the array. Parameter types are not part of a C symbol, so the linker
// cannot notice a caller compiled with a different order.
VpStatus vp_mul_scalar_inplace_f32_sse2(float, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_mul_scalar_inplace_f32_ssse3(float, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_mul_scalar_inplace_f32_sse41(float, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_mul_scalar_inplace_f32_avx(float, float*, int32_t) { return vpk::kNotBuilt; }
// A zero divisor is not examined; like the other arguments, it has no effect on the answer.
VpStatus vp_div_scalar_inplace_f32_sse2(float, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_div_scalar_inplace_f32_ssse3(float, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_div_scalar_inplace_f32_sse41(float, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_div_scalar_inplace_f32_avx(float, float*, int32_t) { return vpk::kNotBuilt; }
// Takes two const sources and a separate destination, while the in-place form below has one const
// source and the array to be updated.
VpStatus vp_mul_c32_sse2(const VpComplexF32*, const VpComplexF32*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_mul_c32_ssse3(const VpComplexF32*, const VpComplexF32*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_mul_c32_sse41(const VpComplexF32*, const VpComplexF32*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_mul_c32_avx(const VpComplexF32*, const VpComplexF32*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_mul_inplace_c32_sse2(const VpComplexF32*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_mul_inplace_c32_ssse3(const VpComplexF32*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_mul_inplace_c32_sse41(const VpComplexF32*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_mul_inplace_c32_avx(const VpComplexF32*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
// The destination is neither read nor written, so a sum the caller has gathered there survives the
// call and can be continued by another variant.
VpStatus vp_mul_acc_c32_sse2(const VpComplexF32*, const VpComplexF32*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_mul_acc_c32_ssse3(const VpComplexF32*, const VpComplexF32*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_mul_acc_c32_sse41(const VpComplexF32*, const VpComplexF32*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_mul_acc_c32_avx(const VpComplexF32*, const VpComplexF32*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
// Listed for sse2, ssse3 and avx, a different set from the complex multiplications above.
VpStatus vp_sub_inplace_c32_sse2(const VpComplexF32*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_sub_inplace_c32_ssse3(const VpComplexF32*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_sub_inplace_c32_avx(const VpComplexF32*, VpComplexF32*, int32_t) { return vpk::kNotBuilt; }
}

#include "core/data_f64.h"
extern "C" {
// The double-precision group has its own block, placed after the inclusion of core/data_f64.h. Its
// zero takes a length in doubles, which the checked form in fill_variants.h turns into bytes by
// multiplying by 8.
VpStatus vp_zero_f64_sse2(double*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_zero_f64_ssse3(double*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_zero_f64_sse41(double*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_zero_f64_avx(double*, int32_t) { return vpk::kNotBuilt; }
// Source first, destination second, as in the float32 copies; neither array is touched.
VpStatus vp_copy_f64_sse2(const double*, double*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_copy_f64_ssse3(const double*, double*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_copy_f64_sse41(const double*, double*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_copy_f64_avx(const double*, double*, int32_t) { return vpk::kNotBuilt; }
}

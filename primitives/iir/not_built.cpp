// Stand-ins for variants not built yet: each answers kNotBuilt. Remove an entry when its variant lands.
#include "core/dispatch_tables.h"
#include "core/runtime.h"

extern "C" {
// Gives the IIR create, free, set-taps, set-delay-line and filter names functions that ignore
// their arguments and return kNotBuilt at once. No state is read, written or allocated, so the
// calls need no order, and a create call leaves the caller's state pointer as it was. The names
// have C linkage, so a stub and a real definition of one name clash at link time: the stub must go
// in the same change that adds the kernel.
VpStatus vp_iir_create_f32_sse2(VpIirState**, const float*, int32_t, const float*) { return vpk::kNotBuilt; }
VpStatus vp_iir_create_f32_ssse3(VpIirState**, const float*, int32_t, const float*) { return vpk::kNotBuilt; }
VpStatus vp_iir_create_f32_sse41(VpIirState**, const float*, int32_t, const float*) { return vpk::kNotBuilt; }
VpStatus vp_iir_create_f32_avx(VpIirState**, const float*, int32_t, const float*) { return vpk::kNotBuilt; }
// Null also gets kNotBuilt, not the VP_ERR_NULL_PTR that freeState returns, and a block with
// owns_memory set stays allocated. sse41 has no entry in this group, unlike in the create group.
VpStatus vp_iir_free_f32_sse2(VpIirState*) { return vpk::kNotBuilt; }
VpStatus vp_iir_free_f32_ssse3(VpIirState*) { return vpk::kNotBuilt; }
VpStatus vp_iir_free_f32_avx(VpIirState*) { return vpk::kNotBuilt; }
// Taps come first and the state second, the reverse of the delay-line setters below.
VpStatus vp_iir_set_taps_f32_sse2(const float*, VpIirState*) { return vpk::kNotBuilt; }
VpStatus vp_iir_set_taps_f32_ssse3(const float*, VpIirState*) { return vpk::kNotBuilt; }
VpStatus vp_iir_set_taps_f32_sse41(const float*, VpIirState*) { return vpk::kNotBuilt; }
VpStatus vp_iir_set_taps_f32_avx(const float*, VpIirState*) { return vpk::kNotBuilt; }
VpStatus vp_iir_set_delay_line_f32_sse2(VpIirState*, const float*) { return vpk::kNotBuilt; }
VpStatus vp_iir_set_delay_line_f32_ssse3(VpIirState*, const float*) { return vpk::kNotBuilt; }
VpStatus vp_iir_set_delay_line_f32_sse41(VpIirState*, const float*) { return vpk::kNotBuilt; }
VpStatus vp_iir_set_delay_line_f32_avx(VpIirState*, const float*) { return vpk::kNotBuilt; }
// The destination is not written and the delay line does not advance, whatever the length, so the
// status must be checked before the output is used.
VpStatus vp_iir_filter_f32_sse2(const float*, float*, int32_t, VpIirState*) { return vpk::kNotBuilt; }
VpStatus vp_iir_filter_f32_ssse3(const float*, float*, int32_t, VpIirState*) { return vpk::kNotBuilt; }
VpStatus vp_iir_filter_f32_sse41(const float*, float*, int32_t, VpIirState*) { return vpk::kNotBuilt; }
VpStatus vp_iir_filter_f32_avx(const float*, float*, int32_t, VpIirState*) { return vpk::kNotBuilt; }
// C linkage allows no overloading on the element type, so the double entries need names of their
// own.
VpStatus vp_iir_create_f64_sse2(VpIirState**, const double*, int32_t, const double*) { return vpk::kNotBuilt; }
VpStatus vp_iir_create_f64_ssse3(VpIirState**, const double*, int32_t, const double*) { return vpk::kNotBuilt; }
VpStatus vp_iir_create_f64_sse41(VpIirState**, const double*, int32_t, const double*) { return vpk::kNotBuilt; }
VpStatus vp_iir_create_f64_avx(VpIirState**, const double*, int32_t, const double*) { return vpk::kNotBuilt; }
VpStatus vp_iir_free_f64_sse2(VpIirState*) { return vpk::kNotBuilt; }
VpStatus vp_iir_free_f64_ssse3(VpIirState*) { return vpk::kNotBuilt; }
// a0 is not examined: taps that normaliseTaps would refuse get the same status as usable ones.
VpStatus vp_iir_set_taps_f64_sse2(const double*, VpIirState*) { return vpk::kNotBuilt; }
VpStatus vp_iir_set_taps_f64_ssse3(const double*, VpIirState*) { return vpk::kNotBuilt; }
VpStatus vp_iir_set_taps_f64_sse41(const double*, VpIirState*) { return vpk::kNotBuilt; }
VpStatus vp_iir_set_taps_f64_avx(const double*, VpIirState*) { return vpk::kNotBuilt; }
VpStatus vp_iir_set_delay_line_f64_sse2(VpIirState*, const double*) { return vpk::kNotBuilt; }
VpStatus vp_iir_set_delay_line_f64_ssse3(VpIirState*, const double*) { return vpk::kNotBuilt; }
VpStatus vp_iir_set_delay_line_f64_sse41(VpIirState*, const double*) { return vpk::kNotBuilt; }
VpStatus vp_iir_set_delay_line_f64_avx(VpIirState*, const double*) { return vpk::kNotBuilt; }
// The samples may be null or the count zero without changing the answer.
VpStatus vp_iir_filter_f64_sse2(const double*, double*, int32_t, VpIirState*) { return vpk::kNotBuilt; }
VpStatus vp_iir_filter_f64_ssse3(const double*, double*, int32_t, VpIirState*) { return vpk::kNotBuilt; }
VpStatus vp_iir_filter_f64_sse41(const double*, double*, int32_t, VpIirState*) { return vpk::kNotBuilt; }
VpStatus vp_iir_filter_f64_avx(const double*, double*, int32_t, VpIirState*) { return vpk::kNotBuilt; }
}

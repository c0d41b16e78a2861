// Stand-ins for variants not built yet: each answers kNotBuilt. Remove an entry when its variant lands.
#include "core/dispatch_tables.h"
#include "core/runtime.h"

extern "C" {
VpStatus vp_fir_create_f32_sse2(VpFirState**, const float*, int32_t, const float*) { return vpk::kNotBuilt; }
VpStatus vp_fir_create_f32_ssse3(VpFirState**, const float*, int32_t, const float*) { return vpk::kNotBuilt; }
VpStatus vp_fir_create_f32_sse41(VpFirState**, const float*, int32_t, const float*) { return vpk::kNotBuilt; }
VpStatus vp_fir_create_f32_avx(VpFirState**, const float*, int32_t, const float*) { return vpk::kNotBuilt; }
VpStatus vp_fir_free_f32_sse2(VpFirState*) { return vpk::kNotBuilt; }
VpStatus vp_fir_free_f32_ssse3(VpFirState*) { return vpk::kNotBuilt; }
VpStatus vp_fir_set_delay_line_f32_sse2(VpFirState*, const float*) { return vpk::kNotBuilt; }
VpStatus vp_fir_set_delay_line_f32_ssse3(VpFirState*, const float*) { return vpk::kNotBuilt; }
VpStatus vp_fir_set_delay_line_f32_sse41(VpFirState*, const float*) { return vpk::kNotBuilt; }
VpStatus vp_fir_set_delay_line_f32_avx(VpFirState*, const float*) { return vpk::kNotBuilt; }
VpStatus vp_fir_filter_f32_sse2(const float*, float*, int32_t, VpFirState*) { return vpk::kNotBuilt; }
VpStatus vp_fir_filter_f32_ssse3(const float*, float*, int32_t, VpFirState*) { return vpk::kNotBuilt; }
VpStatus vp_fir_filter_f32_sse41(const float*, float*, int32_t, VpFirState*) { return vpk::kNotBuilt; }
VpStatus vp_fir_filter_f32_avx(const float*, float*, int32_t, VpFirState*) { return vpk::kNotBuilt; }
VpStatus vp_median_filter_f32_sse2(const float*, float*, int32_t, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_median_filter_f32_ssse3(const float*, float*, int32_t, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_median_filter_f32_sse41(const float*, float*, int32_t, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_median_filter_f32_avx(const float*, float*, int32_t, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_goertzel_f32_sse2(const float*, int32_t, VpComplexF32*, float) { return vpk::kNotBuilt; }
VpStatus vp_goertzel_f32_ssse3(const float*, int32_t, VpComplexF32*, float) { return vpk::kNotBuilt; }
VpStatus vp_goertzel_f32_movbe(const float*, int32_t, VpComplexF32*, float) { return vpk::kNotBuilt; }
VpStatus vp_goertzel_f32_sse41(const float*, int32_t, VpComplexF32*, float) { return vpk::kNotBuilt; }
VpStatus vp_goertzel_f32_avx(const float*, int32_t, VpComplexF32*, float) { return vpk::kNotBuilt; }
}

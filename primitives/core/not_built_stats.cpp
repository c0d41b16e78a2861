// Stand-ins for variants not built yet: each answers kNotBuilt. Remove an entry when its variant lands.
#include "core/dispatch_tables.h"
#include "core/runtime.h"

extern "C" {
// Fixed answers for the reductions, the generators and the resamplers, each in the sse2, ssse3,
// sse41 and avx groups. No argument is read and nothing is stored through a pointer, so a caller
// has to check the status before it uses a result variable.
VpStatus vp_norm_l2_f32_sse2(const float*, int32_t, float*) { return vpk::kNotBuilt; }
VpStatus vp_norm_l2_f32_ssse3(const float*, int32_t, float*) { return vpk::kNotBuilt; }
VpStatus vp_norm_l2_f32_sse41(const float*, int32_t, float*) { return vpk::kNotBuilt; }
VpStatus vp_norm_l2_f32_avx(const float*, int32_t, float*) { return vpk::kNotBuilt; }
// The trailing int32_t, which the norm does not take, is ignored too, so no value of it is
// rejected.
VpStatus vp_sum_f32_sse2(const float*, int32_t, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_sum_f32_ssse3(const float*, int32_t, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_sum_f32_sse41(const float*, int32_t, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_sum_f32_avx(const float*, int32_t, float*, int32_t) { return vpk::kNotBuilt; }
// An uninitialised result variable passed here is still uninitialised afterwards.
VpStatus vp_max_f32_sse2(const float*, int32_t, float*) { return vpk::kNotBuilt; }
VpStatus vp_max_f32_ssse3(const float*, int32_t, float*) { return vpk::kNotBuilt; }
VpStatus vp_max_f32_sse41(const float*, int32_t, float*) { return vpk::kNotBuilt; }
VpStatus vp_max_f32_avx(const float*, int32_t, float*) { return vpk::kNotBuilt; }
// Neither float pointer is written, so state the caller keeps behind the second one does not
// advance.
VpStatus vp_tone_f32_sse2(float*, int32_t, float, float, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_tone_f32_ssse3(float*, int32_t, float, float, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_tone_f32_sse41(float*, int32_t, float, float, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_tone_f32_avx(float*, int32_t, float, float, float*, int32_t) { return vpk::kNotBuilt; }
// The integer behind the last pointer stays the same, so a repeated call does not move a sequence
// on.
VpStatus vp_random_uniform_f32_sse2(float*, int32_t, float, float, int32_t*) { return vpk::kNotBuilt; }
VpStatus vp_random_uniform_f32_ssse3(float*, int32_t, float, float, int32_t*) { return vpk::kNotBuilt; }
VpStatus vp_random_uniform_f32_sse41(float*, int32_t, float, float, int32_t*) { return vpk::kNotBuilt; }
VpStatus vp_random_uniform_f32_avx(float*, int32_t, float, float, int32_t*) { return vpk::kNotBuilt; }
VpStatus vp_random_gauss_f32_sse2(float*, int32_t, float, float, int32_t*) { return vpk::kNotBuilt; }
VpStatus vp_random_gauss_f32_ssse3(float*, int32_t, float, float, int32_t*) { return vpk::kNotBuilt; }
VpStatus vp_random_gauss_f32_sse41(float*, int32_t, float, float, int32_t*) { return vpk::kNotBuilt; }
VpStatus vp_random_gauss_f32_avx(float*, int32_t, float, float, int32_t*) { return vpk::kNotBuilt; }
// Neither int32_t pointer is followed; a caller reading a count back from one of them gets its own
// earlier value.
VpStatus vp_upsample_f32_sse2(const float*, int32_t, float*, int32_t*, int32_t, int32_t*) { return vpk::kNotBuilt; }
VpStatus vp_upsample_f32_ssse3(const float*, int32_t, float*, int32_t*, int32_t, int32_t*) { return vpk::kNotBuilt; }
VpStatus vp_upsample_f32_sse41(const float*, int32_t, float*, int32_t*, int32_t, int32_t*) { return vpk::kNotBuilt; }
VpStatus vp_upsample_f32_avx(const float*, int32_t, float*, int32_t*, int32_t, int32_t*) { return vpk::kNotBuilt; }
// Has the same parameter types in the same order as the upsampling group, so the compiler cannot
// catch the two being swapped.
VpStatus vp_downsample_f32_sse2(const float*, int32_t, float*, int32_t*, int32_t, int32_t*) { return vpk::kNotBuilt; }
VpStatus vp_downsample_f32_ssse3(const float*, int32_t, float*, int32_t*, int32_t, int32_t*) { return vpk::kNotBuilt; }
VpStatus vp_downsample_f32_sse41(const float*, int32_t, float*, int32_t*, int32_t, int32_t*) { return vpk::kNotBuilt; }
VpStatus vp_downsample_f32_avx(const float*, int32_t, float*, int32_t*, int32_t, int32_t*) { return vpk::kNotBuilt; }
}

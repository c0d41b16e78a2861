// Stand-ins for variants not built yet: each answers kNotBuilt. Remove an entry when its variant lands.
#include "core/dispatch_tables.h"
#include "core/runtime.h"

extern "C" {
// Fixed answers for five window operations, each in four class groups. The array is passed to be
// changed in place but is neither read nor written, so after kNotBuilt the samples are still
// unwindowed and another variant can be applied to the same data.
VpStatus vp_window_hamming_inplace_f32_sse2(float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_window_hamming_inplace_f32_ssse3(float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_window_hamming_inplace_f32_sse41(float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_window_hamming_inplace_f32_avx(float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_window_hann_inplace_f32_sse2(float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_window_hann_inplace_f32_ssse3(float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_window_hann_inplace_f32_sse41(float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_window_hann_inplace_f32_avx(float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_window_bartlett_inplace_f32_sse2(float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_window_bartlett_inplace_f32_ssse3(float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_window_bartlett_inplace_f32_sse41(float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vp_window_bartlett_inplace_f32_avx(float*, int32_t) { return vpk::kNotBuilt; }
// A float parameter follows the length from here on; it is ignored as well, so an out-of-range
// value or NaN goes unreported.
VpStatus vp_window_blackman_inplace_f32_sse2(float*, int32_t, float) { return vpk::kNotBuilt; }
VpStatus vp_window_blackman_inplace_f32_ssse3(float*, int32_t, float) { return vpk::kNotBuilt; }
VpStatus vp_window_blackman_inplace_f32_sse41(float*, int32_t, float) { return vpk::kNotBuilt; }
VpStatus vp_window_blackman_inplace_f32_avx(float*, int32_t, float) { return vpk::kNotBuilt; }
// Shares its signature with the group above, so only the name tells the two apart in a table of
// function pointers.
VpStatus vp_window_kaiser_inplace_f32_sse2(float*, int32_t, float) { return vpk::kNotBuilt; }
VpStatus vp_window_kaiser_inplace_f32_ssse3(float*, int32_t, float) { return vpk::kNotBuilt; }
VpStatus vp_window_kaiser_inplace_f32_sse41(float*, int32_t, float) { return vpk::kNotBuilt; }
VpStatus vp_window_kaiser_inplace_f32_avx(float*, int32_t, float) { return vpk::kNotBuilt; }
}

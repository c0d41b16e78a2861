// Stand-ins for variants not built yet: each answers kNotBuilt. Remove an entry when its variant lands.
#include "core/dispatch_tables.h"
#include "core/runtime.h"

extern "C" {
// Defines C-linkage entry points for the real and complex transforms that do no work: each returns
// the same status constant at once. The parameters are unnamed because none is read, so no spec is
// allocated, no output is written and no pointer is followed, null or not. Callers therefore have
// to test the returned status before using anything they passed in to be filled. C linkage keeps
// parameter types out of the symbol name, so the name alone ties a definition to its caller, and a
// second definition of the same name in the program clashes at link time.
VpStatus vp_fft_real_create_f32_sse2(VpFftSpec**, int32_t, int32_t, uint32_t) { return vpk::kNotBuilt; }
VpStatus vp_fft_real_create_f32_ssse3(VpFftSpec**, int32_t, int32_t, uint32_t) { return vpk::kNotBuilt; }
VpStatus vp_fft_real_create_f32_movbe(VpFftSpec**, int32_t, int32_t, uint32_t) { return vpk::kNotBuilt; }
VpStatus vp_fft_real_create_f32_sse41(VpFftSpec**, int32_t, int32_t, uint32_t) { return vpk::kNotBuilt; }
VpStatus vp_fft_real_create_f32_avx(VpFftSpec**, int32_t, int32_t, uint32_t) { return vpk::kNotBuilt; }
// Free has two suffixes where create has five, so an added create suffix does not imply a free
// function of the same suffix. The spec passed in is left untouched, and whatever memory it holds
// stays allocated after the call.
VpStatus vp_fft_real_free_f32_sse2(VpFftSpec*) { return vpk::kNotBuilt; }
VpStatus vp_fft_real_free_f32_movbe(VpFftSpec*) { return vpk::kNotBuilt; }
// The size behind the int32_t pointer is not set. A caller that ignores the status and allocates
// from it would use whatever value the variable held before.
VpStatus vp_fft_real_get_buffer_size_f32_any(const VpFftSpec*, int32_t*) { return vpk::kNotBuilt; }
// The destination keeps its old contents, so an in-place call leaves the input samples as they
// were instead of a spectrum.
VpStatus vp_fft_real_forward_f32_sse2(const float*, float*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
VpStatus vp_fft_real_forward_f32_ssse3(const float*, float*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
VpStatus vp_fft_real_forward_f32_movbe(const float*, float*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
VpStatus vp_fft_real_forward_f32_sse41(const float*, float*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
VpStatus vp_fft_real_forward_f32_avx(const float*, float*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
VpStatus vp_fft_real_inverse_f32_sse2(const float*, float*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
VpStatus vp_fft_real_inverse_f32_ssse3(const float*, float*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
VpStatus vp_fft_real_inverse_f32_movbe(const float*, float*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
VpStatus vp_fft_real_inverse_f32_sse41(const float*, float*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
VpStatus vp_fft_real_inverse_f32_avx(const float*, float*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
// The complex group repeats the real group's suffixes and create parameters; only the function
// name tells the two kinds of spec apart, since both use VpFftSpec.
VpStatus vp_fft_complex_create_c32_sse2(VpFftSpec**, int32_t, int32_t, uint32_t) { return vpk::kNotBuilt; }
VpStatus vp_fft_complex_create_c32_ssse3(VpFftSpec**, int32_t, int32_t, uint32_t) { return vpk::kNotBuilt; }
VpStatus vp_fft_complex_create_c32_movbe(VpFftSpec**, int32_t, int32_t, uint32_t) { return vpk::kNotBuilt; }
VpStatus vp_fft_complex_create_c32_sse41(VpFftSpec**, int32_t, int32_t, uint32_t) { return vpk::kNotBuilt; }
VpStatus vp_fft_complex_create_c32_avx(VpFftSpec**, int32_t, int32_t, uint32_t) { return vpk::kNotBuilt; }
VpStatus vp_fft_complex_free_c32_sse2(VpFftSpec*) { return vpk::kNotBuilt; }
VpStatus vp_fft_complex_free_c32_movbe(VpFftSpec*) { return vpk::kNotBuilt; }
VpStatus vp_fft_complex_get_buffer_size_c32_any(const VpFftSpec*, int32_t*) { return vpk::kNotBuilt; }
// Data pointers are VpComplexF32 here but float in the real group. As the linker does not compare
// these types, a replacement has to keep the exact parameter list.
VpStatus vp_fft_complex_forward_c32_sse2(const VpComplexF32*, VpComplexF32*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
VpStatus vp_fft_complex_forward_c32_ssse3(const VpComplexF32*, VpComplexF32*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
VpStatus vp_fft_complex_forward_c32_movbe(const VpComplexF32*, VpComplexF32*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
VpStatus vp_fft_complex_forward_c32_sse41(const VpComplexF32*, VpComplexF32*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
VpStatus vp_fft_complex_forward_c32_avx(const VpComplexF32*, VpComplexF32*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
VpStatus vp_fft_complex_inverse_c32_sse2(const VpComplexF32*, VpComplexF32*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
VpStatus vp_fft_complex_inverse_c32_ssse3(const VpComplexF32*, VpComplexF32*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
VpStatus vp_fft_complex_inverse_c32_movbe(const VpComplexF32*, VpComplexF32*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
VpStatus vp_fft_complex_inverse_c32_sse41(const VpComplexF32*, VpComplexF32*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
VpStatus vp_fft_complex_inverse_c32_avx(const VpComplexF32*, VpComplexF32*, const VpFftSpec*, void*) { return vpk::kNotBuilt; }
}

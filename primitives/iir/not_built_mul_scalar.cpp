// Stand-ins for the multiply-by-value kernels until they land.
#include "core/runtime.h"
#include "iir/mul_scalar.h"

extern "C" {
// Returns kNotBuilt without reading the source, so the destination keeps its old contents; a real
// kernel with the same C name must replace its stub.
VpStatus vpk_vec_mul_scalar_f32_sse2(const float*, float, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vpk_vec_mul_scalar_f32_ssse3(const float*, float, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vpk_vec_mul_scalar_f32_sse41(const float*, float, float*, int32_t) { return vpk::kNotBuilt; }
VpStatus vpk_vec_mul_scalar_f32_avx(const float*, float, float*, int32_t) { return vpk::kNotBuilt; }
}

// The float64 exponential kernel under this file's class name.
#include "math/exp_f64_impl.h"
#include "math/exp_f64_kernels.h"
#include "core/class_name.h"
#include "simd/vec.h"

extern "C" VpStatus VP_CLASS_NAME(vpk_math_exp_f64)(const double* src, double* dst, int32_t n)
{
    return vpk::VP_CLASS_NS::expF64(src, dst, n);
}

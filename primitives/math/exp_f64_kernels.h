// Float64 exponential kernel, per class tag. The Kaiser window's normaliser calls it with a count of one;
// it is internal and not part of vp.h.
#pragma once

#include <stdint.h>

#include "vp.h"

extern "C"
{
    // Tags sse2 (classes 0-1), ssse3 (2-3), sse41 (4), avx (5).
    VpStatus vpk_math_exp_f64_sse2(const double* src, double* dst, int32_t n);
    decltype(vpk_math_exp_f64_sse2) vpk_math_exp_f64_ssse3, vpk_math_exp_f64_sse41, vpk_math_exp_f64_avx;
}

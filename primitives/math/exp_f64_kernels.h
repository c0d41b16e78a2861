// Float64 exponential kernel, per class tag. The Kaiser window's normaliser calls it with a count of one;
// it is internal and not part of vp.h.
#pragma once

#include <stdint.h>

#include "vp.h"

#define VPM_DECLARE_EXP_F64(tag) VpStatus vpk_math_exp_f64_##tag(const double* src, double* dst, int32_t n);

#ifdef __cplusplus
extern "C"
{
#endif
    VPM_DECLARE_EXP_F64(sse2)
    VPM_DECLARE_EXP_F64(ssse3)
    VPM_DECLARE_EXP_F64(sse41)
    VPM_DECLARE_EXP_F64(avx)
#ifdef __cplusplus
}
#endif

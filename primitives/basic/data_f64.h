// Float64 zero and copy: no entry points; the float64 IIR family calls the variant of its own class.
#pragma once

#include "vp.h"

extern "C"
{
    VpStatus vp_zero_f64_sse2(double* dst, int32_t len);
    VpStatus vp_zero_f64_ssse3(double* dst, int32_t len);
    VpStatus vp_zero_f64_sse41(double* dst, int32_t len);
    VpStatus vp_zero_f64_avx(double* dst, int32_t len);
    VpStatus vp_copy_f64_sse2(const double* src, double* dst, int32_t len);
    VpStatus vp_copy_f64_ssse3(const double* src, double* dst, int32_t len);
    VpStatus vp_copy_f64_sse41(const double* src, double* dst, int32_t len);
    VpStatus vp_copy_f64_avx(const double* src, double* dst, int32_t len);
}

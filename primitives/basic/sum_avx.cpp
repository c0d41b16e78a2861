// Sum for class 5, with its own order of additions.
#include "basic/sum_avx_kernels.h"
#include "basic/sum_class.inc"

extern "C"
{
    void vpk_stat_sum_blocked_f32_avx(const float* src, int32_t count, double* total)
    {
        *total = vpk::avx::sumBlockedAvx(src, count);
        vpk::avx::clearUpper();
    }

    void vpk_stat_sum_f64acc_f32_avx(const float* src, int32_t count, double* total)
    {
        *total = vpk::avx::sumF64AccAvx(src, count);
    }
}

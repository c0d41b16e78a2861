// Real-spectrum recombination and inverse pre-processing of the class-5 FFT kernel set.
#include "fft/sse41_avx/fft_recombine_wide.h"
#include "fft/sse41_avx/fft_wide_kernels.h"

namespace
{
using Vec = vpk::VP_CLASS_NS::V8f;
// m complex values belong to real order log2(2m); from kTwoLevelRealOrder on the tables are two-level.
bool twoLevel(int32_t m)
{
    return m >= (int32_t{1} << (vpk::wide::Class5Plan::kTwoLevelRealOrder - 1));
}
} // namespace

extern "C"
{
    void vpk_fft_real_forward_post_f32_avx(float* data, int32_t m, const float* twiddles)
    {
        vpk::VP_CLASS_NS::wide::forwardPost<Vec>(data, m, twiddles, twoLevel(m));
    }

    void vpk_fft_real_inverse_pre_f32_avx(const float* src, float* dst, int32_t m, const float* twiddles)
    {
        vpk::VP_CLASS_NS::wide::inversePre<Vec>(src, dst, m, twiddles, twoLevel(m));
    }
}

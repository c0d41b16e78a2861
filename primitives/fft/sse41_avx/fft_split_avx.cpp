// Class-5 mixed-radix kernels on separate real and imaginary arrays (nothing in the library calls them):
// the shared split-array bodies over class 5's own bit reversal and permuted kernel, so the results are
// the interleaved kernels' bits.
#include "fft/fft_split_body.h"
#include "fft/sse41_avx/fft_wide_kernels.h"

namespace vpk::VP_CLASS_NS::split
{
using Eight = SplitKernels<vpk_fft_bitrev_inplace_c32_avx, vpk_fft_mixed_radix_forward_permuted_c32_avx,
                           vpk_fft_mixed_radix_inverse_permuted_c32_avx>;
} // namespace vpk::VP_CLASS_NS::split

namespace split = vpk::VP_CLASS_NS::split;

extern "C"
{
    void vpk_fft_mixed_radix_forward_real_imag_f32_avx(const float* srcRe, const float* srcIm, float* dstRe,
                                                       float* dstIm, int32_t n, const float* twiddles,
                                                       const int32_t* bitrev, void* work)
    {
        vpk::VP_CLASS_NS::splitFused<split::Eight, false>(srcRe, srcIm, dstRe, dstIm, n, twiddles, bitrev,
                                                          work);
    }

    void vpk_fft_mixed_radix_inverse_real_imag_f32_avx(const float* srcRe, const float* srcIm, float* dstRe,
                                                       float* dstIm, int32_t n, const float* twiddles,
                                                       const int32_t* bitrev, void* work)
    {
        vpk::VP_CLASS_NS::splitFused<split::Eight, true>(srcRe, srcIm, dstRe, dstIm, n, twiddles, bitrev,
                                                         work);
    }

    void vpk_fft_mixed_radix_forward_permuted_real_imag_f32_avx(float* re, float* im, uint64_t n,
                                                                const float* twiddles, void* work)
    {
        vpk::VP_CLASS_NS::splitPermuted<split::Eight, false>(re, im, static_cast<int32_t>(n), twiddles, work);
    }

    void vpk_fft_mixed_radix_inverse_permuted_real_imag_f32_avx(float* re, float* im, uint64_t n,
                                                                const float* twiddles, void* work)
    {
        vpk::VP_CLASS_NS::splitPermuted<split::Eight, true>(re, im, static_cast<int32_t>(n), twiddles, work);
    }
}

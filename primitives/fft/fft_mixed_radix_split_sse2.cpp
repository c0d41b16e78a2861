// Split-array mixed-radix kernels of processor classes 0-1 (nothing in the library calls them).
#include "fft/fft_split_body.h"

namespace vpk::sse2
{
using Sse2Medium =
    SplitKernels<vpk_fft_bitrev_inplace_c32_sse2, vpk_fft_mixed_radix_forward_permuted_c32_sse2,
                 vpk_fft_mixed_radix_inverse_permuted_c32_sse2>;
} // namespace vpk::sse2

// Templates cannot have C linkage, so these wrappers give each instantiation an unmangled name and
// fix its direction at compile time.
extern "C"
{
    // The twiddles must follow fftStagePlan: for n = 128 it runs radix 8 then 4, where
    // class4StagePlan runs 4 then 8. Both tables hold 248 floats, so their size does not reveal a
    // mix-up.
    void vpk_fft_mixed_radix_forward_split_f32_sse2(const float* srcRe, const float* srcIm, float* dstRe,
                                                    float* dstIm, int32_t n, const float* twiddles,
                                                    const int32_t* indexTable, void* work)
    {
        vpk::sse2::splitFused<vpk::sse2::Sse2Medium, false>(srcRe, srcIm, dstRe, dstIm, n, twiddles,
                                                            indexTable, work);
    }

    void vpk_fft_mixed_radix_inverse_split_f32_sse2(const float* srcRe, const float* srcIm, float* dstRe,
                                                    float* dstIm, int32_t n, const float* twiddles,
                                                    const int32_t* indexTable, void* work)
    {
        vpk::sse2::splitFused<vpk::sse2::Sse2Medium, true>(srcRe, srcIm, dstRe, dstIm, n, twiddles,
                                                           indexTable, work);
    }

    // Takes no index table because re and im must already be in bit-reversed order; the result
    // replaces them. The complex kernel named in Sse2Medium consumes 16 values per first-stage
    // step.
    void vpk_fft_mixed_radix_forward_permuted_split_f32_sse2(float* re, float* im, int32_t n,
                                                             const float* twiddles, void* work)
    {
        vpk::sse2::splitPermuted<vpk::sse2::Sse2Medium, false>(re, im, n, twiddles, work);
    }

    // The inverse complex kernel underneath applies no 1/n factor of its own.
    void vpk_fft_mixed_radix_inverse_permuted_split_f32_sse2(float* re, float* im, int32_t n,
                                                             const float* twiddles, void* work)
    {
        vpk::sse2::splitPermuted<vpk::sse2::Sse2Medium, true>(re, im, n, twiddles, work);
    }
}

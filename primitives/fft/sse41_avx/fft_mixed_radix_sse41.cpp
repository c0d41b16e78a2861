// Mixed-radix complex FFT kernels of class 4 (8 to 131,072 points, four-lane vectors).
#include "fft/fft_mixed_four.h"
#include "fft/sse41_avx/fft_wide_kernels.h"

extern "C"
{
    void vpk_fft_mixed_radix_forward_c32_sse41(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                               const float* twiddles, const int32_t* bitrev, void* work)
    {
        vpk::sse41::mixed::four::fused<false>(src, dst, n, twiddles, bitrev, work);
    }

    void vpk_fft_mixed_radix_inverse_c32_sse41(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                               const float* twiddles, const int32_t* bitrev, void* work)
    {
        vpk::sse41::mixed::four::fused<true>(src, dst, n, twiddles, bitrev, work);
    }

    void vpk_fft_mixed_radix_forward_scaled_c32_sse41(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                                      const float* twiddles, const int32_t* bitrev,
                                                      void* work, float factor)
    {
        vpk::sse41::mixed::four::fused<false, vpk::sse41::Rot8::ScaleFirst, true>(src, dst, n, twiddles,
                                                                                  bitrev, work, factor);
    }

    void vpk_fft_mixed_radix_inverse_scaled_c32_sse41(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                                      const float* twiddles, const int32_t* bitrev,
                                                      void* work, float factor)
    {
        vpk::sse41::mixed::four::fused<true, vpk::sse41::Rot8::ScaleFirst, true>(src, dst, n, twiddles,
                                                                                 bitrev, work, factor);
    }

    void vpk_fft_mixed_radix_forward_permuted_c32_sse41(VpComplexF32* data, int32_t n, const float* twiddles,
                                                        void* work, int32_t naturalOrder)
    {
        vpk::sse41::mixed::four::permuted<false>(data, n, twiddles, work, naturalOrder);
    }

    void vpk_fft_mixed_radix_inverse_permuted_c32_sse41(VpComplexF32* data, int32_t n, const float* twiddles,
                                                        void* work, int32_t naturalOrder)
    {
        vpk::sse41::mixed::four::permuted<true>(data, n, twiddles, work, naturalOrder);
    }
}

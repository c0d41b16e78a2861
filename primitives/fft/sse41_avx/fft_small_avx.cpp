// Unrolled FFT kernels of class 5: complex transforms of 1 to 64 points and real transforms of 1 to 32
// points, both directions. The one- and two-point kernels serve both directions.
#include "fft/fft_small_class.inc"

extern "C"
{
    void vpk_fft_complex_order0_scaled_c32_avx(const float* src, float* dst, float factor)
    {
        dst[0] = src[0] * factor;
        dst[1] = src[1] * factor;
    }

    // X[1] is stored first; element 0 of the source is read again afterwards, which is safe in place.
    void vpk_fft_complex_order1_c32_avx(const float* src, float* dst)
    {
        const float r1 = src[2], i1 = src[3];
        dst[2] = src[0] - r1;
        dst[3] = src[1] - i1;
        dst[0] = src[0] + r1;
        dst[1] = src[1] + i1;
    }

    void vpk_fft_complex_order1_scaled_c32_avx(const float* src, float* dst, float factor)
    {
        const float r1 = src[2], i1 = src[3];
        dst[2] = (src[0] - r1) * factor;
        dst[3] = (src[1] - i1) * factor;
        dst[0] = (src[0] + r1) * factor;
        dst[1] = (src[1] + i1) * factor;
    }

    void vpk_fft_real_order0_scaled_f32_avx(const float* src, float* dst, float factor)
    {
        dst[0] = src[0] * factor;
    }

    // The same in both directions: (x0 + x1, x0 - x1); X[1] first, as above.
    void vpk_fft_real_order1_f32_avx(const float* src, float* dst)
    {
        const float x1 = src[1];
        dst[1] = src[0] - x1;
        dst[0] = src[0] + x1;
    }

    void vpk_fft_real_order1_scaled_f32_avx(const float* src, float* dst, float factor)
    {
        const float x1 = src[1];
        dst[1] = (src[0] - x1) * factor;
        dst[0] = (src[0] + x1) * factor;
    }

    void vpk_fft_complex_forward_order6_c32_avx(const float* src, float* dst)
    {
        small_fft::complexKernel<64, small_fft::Dir::Forward, small_fft::ScaleAt::None>(src, dst, 1.0f);
    }
    void vpk_fft_complex_forward_order6_scaled_c32_avx(const float* src, float* dst, float factor)
    {
        small_fft::complexKernel<64, small_fft::Dir::Forward, small_fft::kScale32>(src, dst, factor);
    }
    void vpk_fft_complex_inverse_order6_c32_avx(const float* src, float* dst)
    {
        small_fft::complexKernel<64, small_fft::Dir::Inverse, small_fft::ScaleAt::None>(src, dst, 1.0f);
    }
    void vpk_fft_complex_inverse_order6_scaled_c32_avx(const float* src, float* dst, float factor)
    {
        small_fft::complexKernel<64, small_fft::Dir::Inverse, small_fft::kScale32>(src, dst, factor);
    }

    // Class 4 takes its four-point real kernels from the baseline set; these are their twins.
    void vpk_fft_real_forward_order2_f32_avx(const float* src, float* dst)
    {
        small_fft::realForwardKernel<4, false>(src, dst, 1.0f);
    }
    void vpk_fft_real_forward_order2_scaled_f32_avx(const float* src, float* dst, float factor)
    {
        small_fft::realForwardKernel<4, true>(src, dst, factor);
    }
    void vpk_fft_real_inverse_order2_f32_avx(const float* src, float* dst)
    {
        small_fft::realInverseKernel<4, false>(src, dst, 1.0f);
    }
    void vpk_fft_real_inverse_order2_scaled_f32_avx(const float* src, float* dst, float factor)
    {
        small_fft::realInverseKernel<4, true>(src, dst, factor);
    }
}

// Unrolled FFT kernels of class 5: complex transforms of 1 to 64 points and real transforms of 1 to 32
// points, both directions. The one- and two-point kernels serve both directions.
#include "fft/sse41_avx/fft_small_wide.h"
#include "fft/sse41_avx/fft_wide_kernels.h"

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

    VPK_FFT_WIDE_COMPLEX_KERNELS(2, 4, avx, Outputs)
    VPK_FFT_WIDE_COMPLEX_KERNELS(3, 8, avx, Outputs)
    VPK_FFT_WIDE_COMPLEX_KERNELS(4, 16, avx, Outputs)
    VPK_FFT_WIDE_COMPLEX_KERNELS(5, 32, avx, Inputs)
    VPK_FFT_WIDE_COMPLEX_KERNELS(6, 64, avx, Inputs)
    VPK_FFT_WIDE_REAL_KERNELS(2, 4, avx)
    VPK_FFT_WIDE_REAL_KERNELS(3, 8, avx)
    VPK_FFT_WIDE_REAL_KERNELS(4, 16, avx)
    VPK_FFT_WIDE_REAL_KERNELS(5, 32, avx)
}

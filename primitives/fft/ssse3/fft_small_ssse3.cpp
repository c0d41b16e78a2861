// Unrolled small-order FFT kernels of classes 2 and 3 (one code, two names): complex transforms of 4 to 32
// points and real transforms of 8 to 32 points, both directions, in the four-lane arithmetic sequence the
// class-4 set runs.
#include "fft/sse41_avx/fft_small_wide.h"
#include "fft/ssse3/fft_ssse3_kernels.h"

extern "C"
{
    VPK_FFT_WIDE_COMPLEX_KERNELS(2, 4, ssse3, Outputs)
    VPK_FFT_WIDE_COMPLEX_KERNELS(3, 8, ssse3, Outputs)
    VPK_FFT_WIDE_COMPLEX_KERNELS(4, 16, ssse3, Middle)
    VPK_FFT_WIDE_COMPLEX_KERNELS(5, 32, ssse3, Outputs)
    VPK_FFT_WIDE_REAL_KERNELS(3, 8, ssse3)
    VPK_FFT_WIDE_REAL_KERNELS(4, 16, ssse3)
    VPK_FFT_WIDE_REAL_KERNELS(5, 32, ssse3)

    VPK_FFT_WIDE_COMPLEX_KERNELS(2, 4, movbe, Outputs)
    VPK_FFT_WIDE_COMPLEX_KERNELS(3, 8, movbe, Outputs)
    VPK_FFT_WIDE_COMPLEX_KERNELS(4, 16, movbe, Middle)
    VPK_FFT_WIDE_COMPLEX_KERNELS(5, 32, movbe, Outputs)
    VPK_FFT_WIDE_REAL_KERNELS(3, 8, movbe)
    VPK_FFT_WIDE_REAL_KERNELS(4, 16, movbe)
    VPK_FFT_WIDE_REAL_KERNELS(5, 32, movbe)

    // Class 3's own two-point kernels (class 2 uses the shared ones): (z0 + z1, z0 - z1), both directions.
    void vpk_fft_complex_order1_c32_movbe(const float* src, float* dst)
    {
        const float ar = src[0], ai = src[1], br = src[2], bi = src[3];
        dst[0] = ar + br;
        dst[1] = ai + bi;
        dst[2] = ar - br;
        dst[3] = ai - bi;
    }
    void vpk_fft_complex_order1_scaled_c32_movbe(const float* src, float* dst, float factor)
    {
        const float ar = src[0], ai = src[1], br = src[2], bi = src[3];
        dst[0] = (ar + br) * factor;
        dst[1] = (ai + bi) * factor;
        dst[2] = (ar - br) * factor;
        dst[3] = (ai - bi) * factor;
    }
}

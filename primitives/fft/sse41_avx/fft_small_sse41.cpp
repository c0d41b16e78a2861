// Unrolled FFT kernels of class 4: complex transforms of 4 to 32 points and real transforms of 8 to 32
// points, both directions (the smaller ones are the baseline kernels).
#include "fft/sse41_avx/fft_small_wide.h"
#include "fft/sse41_avx/fft_wide_kernels.h"

extern "C"
{
    VPK_FFT_WIDE_COMPLEX_KERNELS(2, 4, sse41, Outputs)
    VPK_FFT_WIDE_COMPLEX_KERNELS(3, 8, sse41, Outputs)
    VPK_FFT_WIDE_COMPLEX_KERNELS(4, 16, sse41, Middle)
    VPK_FFT_WIDE_COMPLEX_KERNELS(5, 32, sse41, Outputs)
    VPK_FFT_WIDE_REAL_KERNELS(3, 8, sse41)
    VPK_FFT_WIDE_REAL_KERNELS(4, 16, sse41)
    VPK_FFT_WIDE_REAL_KERNELS(5, 32, sse41)
}

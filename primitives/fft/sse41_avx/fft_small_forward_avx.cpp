// Unrolled complex forward FFT kernels of class 5 (1 to 64 points); the one- and two-point kernels serve
// both directions.
#include "fft/sse41_avx/fft_small_wide.h"
#include "fft/sse41_avx/fft_wide_kernels.h"

using vpk::wide::small::complexForward;
using vpk::wide::small::ScaleAt;

// Offers complex transforms of fixed small sizes as C functions over interleaved (re, im) floats,
// so N points occupy 2N floats. One and two points are plain scalar arithmetic, while 4 to 64
// points forward to one template chosen by point count and scaling place. The two-point kernels
// suit both directions because their only twiddles are 1 and -1, which conjugation leaves
// unchanged.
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
        // Point 1 is saved first because in place the next two stores overwrite src[2] and src[3],
        // which the sums still need.
        const float r1 = src[2], i1 = src[3];
        dst[2] = src[0] - r1;
        dst[3] = src[1] - i1;
        dst[0] = src[0] + r1;
        dst[1] = src[1] + i1;
    }

    void vpk_fft_complex_order1_scaled_c32_avx(const float* src, float* dst, float factor)
    {
        const float r1 = src[2], i1 = src[3];
        // The factor multiplies the finished difference or sum: real parts 3 and 1 with factor 0.5
        // give X[1] = 1 and X[0] = 2.
        dst[2] = (src[0] - r1) * factor;
        dst[3] = (src[1] - i1) * factor;
        dst[0] = (src[0] + r1) * factor;
        dst[1] = (src[1] + i1) * factor;
    }

// points must equal 2^order, as the macro does not check it.
#define VPK_FFT_WIDE_FORWARD(order, points, scaledAt)                                                        \
    void vpk_fft_complex_forward_order##order##_c32_avx(const float* src, float* dst)                        \
    {                                                                                                        \
        complexForward<points, ScaleAt::None>(src, dst, 1.0f);                                               \
    }                                                                                                        \
    void vpk_fft_complex_forward_order##order##_scaled_c32_avx(const float* src, float* dst, float factor)   \
    {                                                                                                        \
        complexForward<points, scaledAt>(src, dst, factor);                                                  \
    }
    // Scaling inputs or outputs is equal in exact arithmetic, but rounding can differ, so changing
    // this argument may change result bits.
    VPK_FFT_WIDE_FORWARD(2, 4, ScaleAt::Outputs)
    VPK_FFT_WIDE_FORWARD(3, 8, ScaleAt::Outputs)
    VPK_FFT_WIDE_FORWARD(4, 16, ScaleAt::Outputs)
    VPK_FFT_WIDE_FORWARD(5, 32, ScaleAt::Inputs)
    VPK_FFT_WIDE_FORWARD(6, 64, ScaleAt::Inputs)
#undef VPK_FFT_WIDE_FORWARD
}

// Unrolled complex forward FFT kernels of class 4 (4 to 32 points).
#include "fft/sse41_avx/fft_small_wide.h"
#include "fft/sse41_avx/fft_wide_kernels.h"

using vpk::wide::small::complexForward;
using vpk::wide::small::ScaleAt;

// Each kernel copies its whole input into locals before storing, so src and dst may be the same
// array, at any float alignment.
extern "C"
{
// The points argument must equal 2^order, since nothing checks it. With ScaleAt::None the 1.0f is
// never multiplied in.
#define VPK_FFT_WIDE_FORWARD(order, points, scaledAt)                                                        \
    void vpk_fft_complex_forward_order##order##_c32_sse41(const float* src, float* dst)                      \
    {                                                                                                        \
        complexForward<points, ScaleAt::None>(src, dst, 1.0f);                                               \
    }                                                                                                        \
    void vpk_fft_complex_forward_order##order##_scaled_c32_sse41(const float* src, float* dst, float factor) \
    {                                                                                                        \
        complexForward<points, scaledAt>(src, dst, factor);                                                  \
    }
    // ScaleAt::Middle takes effect only where the last stage is dft4, at 4 or 16 points; at 8 or
    // 32 it would silently drop the factor. Moving the scaling point also changes the rounding of
    // the results.
    VPK_FFT_WIDE_FORWARD(2, 4, ScaleAt::Outputs)
    VPK_FFT_WIDE_FORWARD(3, 8, ScaleAt::Outputs)
    VPK_FFT_WIDE_FORWARD(4, 16, ScaleAt::Middle)
    VPK_FFT_WIDE_FORWARD(5, 32, ScaleAt::Outputs)
#undef VPK_FFT_WIDE_FORWARD
}

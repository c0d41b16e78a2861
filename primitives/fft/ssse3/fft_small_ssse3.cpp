// Unrolled small-order complex FFT kernels of classes 2 and 3 (4 to 32 points; one code, two names). The
// arithmetic sequence is the one the four-lane class-4 set runs. An inverse kernel is the forward one on
// conjugated values: negations are exact, so this is the forward kernel with every factor conjugated.
#include "fft/sse41_avx/fft_small_wide.h"
#include "fft/ssse3/fft_ssse3_kernels.h"

namespace
{
using vpk::wide::small::ScaleAt;

template <int N, ScaleAt S> void inverse(const float* src, float* dst, float f)
{
    float conj[2 * N];
    for (int n = 0; n < N; ++n)
    {
        conj[2 * n] = src[2 * n];
        conj[2 * n + 1] = -src[2 * n + 1];
    }
    vpk::wide::small::complexForward<N, S>(conj, conj, f);
    for (int n = 0; n < N; ++n)
    {
        dst[2 * n] = conj[2 * n];
        dst[2 * n + 1] = -conj[2 * n + 1];
    }
}
} // namespace

extern "C"
{
#define VPK_FFT_SSSE3_SMALL(order, points, scaledAt, tag)                                                    \
    void vpk_fft_complex_forward_order##order##_c32_##tag(const float* src, float* dst)                      \
    {                                                                                                        \
        vpk::wide::small::complexForward<points, ScaleAt::None>(src, dst, 1.0f);                             \
    }                                                                                                        \
    void vpk_fft_complex_forward_order##order##_scaled_c32_##tag(const float* src, float* dst, float factor) \
    {                                                                                                        \
        vpk::wide::small::complexForward<points, scaledAt>(src, dst, factor);                                \
    }                                                                                                        \
    void vpk_fft_complex_inverse_order##order##_c32_##tag(const float* src, float* dst)                      \
    {                                                                                                        \
        inverse<points, ScaleAt::None>(src, dst, 1.0f);                                                      \
    }                                                                                                        \
    void vpk_fft_complex_inverse_order##order##_scaled_c32_##tag(const float* src, float* dst, float factor) \
    {                                                                                                        \
        inverse<points, scaledAt>(src, dst, factor);                                                         \
    }
#define VPK_FFT_SSSE3_SMALL_CLASS(tag)                                                                       \
    VPK_FFT_SSSE3_SMALL(2, 4, ScaleAt::Outputs, tag)                                                         \
    VPK_FFT_SSSE3_SMALL(3, 8, ScaleAt::Outputs, tag)                                                         \
    VPK_FFT_SSSE3_SMALL(4, 16, ScaleAt::Middle, tag)                                                         \
    VPK_FFT_SSSE3_SMALL(5, 32, ScaleAt::Outputs, tag)
    VPK_FFT_SSSE3_SMALL_CLASS(ssse3)
    VPK_FFT_SSSE3_SMALL_CLASS(movbe)
#undef VPK_FFT_SSSE3_SMALL_CLASS
#undef VPK_FFT_SSSE3_SMALL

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

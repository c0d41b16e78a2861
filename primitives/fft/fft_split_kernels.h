// Mixed-radix complex FFT kernels on separate arrays of real and imaginary parts, for every class whose
// medium-order kernels work on interleaved values. They run the class's own interleaved kernels on the
// values gathered into the work buffer, so for the same input and tables they give exactly the bits of
// the interleaved kernels:
//  - fused: natural-order source arrays to destination arrays (the same arrays allowed: every source value
//    is read before the first destination value is written); N = 8 by an unrolled transform that touches
//    neither tables nor work buffer, N >= 16 as a bit reversal followed by the permuted stages;
//  - permuted: arrays in bit-reversed order, result in natural order in the same arrays (N >= 64).
// Work buffer: 8·N bytes, 16-byte aligned, apart from the arrays. Arrays need only 4-byte alignment.
// Internal: not part of vp.h.
#pragma once

#include <cstdint>

#include "fft/fft_common.h"
#include "fft/fft_kernels.h"

extern "C"
{
    void vpk_fft_mixed_radix_forward_split_f32_sse2(const float* srcRe, const float* srcIm, float* dstRe,
                                                    float* dstIm, int32_t n, const float* twiddles,
                                                    const int32_t* indexTable, void* work);
    void vpk_fft_mixed_radix_inverse_split_f32_sse2(const float* srcRe, const float* srcIm, float* dstRe,
                                                    float* dstIm, int32_t n, const float* twiddles,
                                                    const int32_t* indexTable, void* work);
    void vpk_fft_mixed_radix_forward_permuted_split_f32_sse2(float* re, float* im, int32_t n,
                                                             const float* twiddles, void* work);
    void vpk_fft_mixed_radix_inverse_permuted_split_f32_sse2(float* re, float* im, int32_t n,
                                                             const float* twiddles, void* work);

    decltype(vpk_fft_mixed_radix_forward_split_f32_sse2) vpk_fft_mixed_radix_forward_split_c32_ssse3,
        vpk_fft_mixed_radix_forward_split_c32_movbe;
    decltype(vpk_fft_mixed_radix_inverse_split_f32_sse2) vpk_fft_mixed_radix_inverse_split_c32_ssse3,
        vpk_fft_mixed_radix_inverse_split_c32_movbe;
    decltype(vpk_fft_mixed_radix_forward_permuted_split_f32_sse2)
        vpk_fft_mixed_radix_forward_permuted_split_c32_ssse3,
        vpk_fft_mixed_radix_forward_permuted_split_c32_movbe;
    decltype(vpk_fft_mixed_radix_inverse_permuted_split_f32_sse2)
        vpk_fft_mixed_radix_inverse_permuted_split_c32_ssse3,
        vpk_fft_mixed_radix_inverse_permuted_split_c32_movbe;
}

namespace vpk::VP_CLASS_NS
{
namespace
{
// Eight points, straight between the arrays: the four-point transforms of the even and odd samples, the
// odd ones multiplied by W8^k as full complex products, then sums and differences.
template <bool Inverse> void eightPoint(const float* sre, const float* sim, float* dre, float* dim)
{
    float xr[8], xi[8];
    for (int k = 0; k < 8; ++k)
        xr[k] = sre[k], xi[k] = sim[k];
    float ar[4], ai[4], br[4], bi[4];
    for (int h = 0; h < 2; ++h)
    {
        float* tr = h == 0 ? ar : br;
        float* ti = h == 0 ? ai : bi;
        const float s0r = xr[h] + xr[h + 4], s0i = xi[h] + xi[h + 4];
        const float d0r = xr[h] - xr[h + 4], d0i = xi[h] - xi[h + 4];
        const float s2r = xr[h + 2] + xr[h + 6], s2i = xi[h + 2] + xi[h + 6];
        const float d2r = xr[h + 2] - xr[h + 6], d2i = xi[h + 2] - xi[h + 6];
        tr[0] = s0r + s2r, ti[0] = s0i + s2i;
        tr[2] = s0r - s2r, ti[2] = s0i - s2i;
        // d0 -+ i·d2
        tr[1] = Inverse ? d0r - d2i : d0r + d2i;
        ti[1] = Inverse ? d0i + d2r : d0i - d2r;
        tr[3] = Inverse ? d0r + d2i : d0r - d2i;
        ti[3] = Inverse ? d0i - d2r : d0i + d2r;
    }
    const float c = kSqrtHalfAbove;
    const float wr[4] = {1.0f, c, 0.0f, -c};
    const float wi[4] = {0.0f, -c, -1.0f, -c};
    for (int k = 0; k < 4; ++k)
    {
        const float cr = Inverse ? br[k] * wr[k] + bi[k] * wi[k] : br[k] * wr[k] - bi[k] * wi[k];
        const float ci = Inverse ? bi[k] * wr[k] - br[k] * wi[k] : bi[k] * wr[k] + br[k] * wi[k];
        dre[k] = ar[k] + cr, dim[k] = ai[k] + ci;
        dre[k + 4] = ar[k] - cr, dim[k + 4] = ai[k] - ci;
    }
}

inline void interleaveInto(const float* re, const float* im, float* pairs, int32_t n)
{
    for (int32_t k = 0; k < n; ++k)
    {
        pairs[2 * k] = re[k];
        pairs[2 * k + 1] = im[k];
    }
}

inline void splitFrom(const float* pairs, float* re, float* im, int32_t n)
{
    for (int32_t k = 0; k < n; ++k)
    {
        re[k] = pairs[2 * k];
        im[k] = pairs[2 * k + 1];
    }
}

// K names the class's interleaved kernels: bitrev(data, n, index) in place, and
// permuted(inverse, data, n, twiddles, work) with interleaved output.
template <class K, bool Inverse>
void splitFused(const float* sre, const float* sim, float* dre, float* dim, int32_t n, const float* tw,
                const int32_t* index, void* work)
{
    if (n == 8)
    {
        eightPoint<Inverse>(sre, sim, dre, dim);
        return;
    }
    auto* w = static_cast<float*>(work);
    interleaveInto(sre, sim, w, n);
    K::bitrev(reinterpret_cast<VpComplexF32*>(w), n, index);
    K::permuted(Inverse, reinterpret_cast<VpComplexF32*>(w), n, tw, work);
    splitFrom(w, dre, dim, n);
}

template <class K, bool Inverse>
void splitPermuted(float* re, float* im, int32_t n, const float* tw, void* work)
{
    auto* w = static_cast<float*>(work);
    interleaveInto(re, im, w, n);
    K::permuted(Inverse, reinterpret_cast<VpComplexF32*>(w), n, tw, work);
    splitFrom(w, re, im, n);
}
} // namespace
} // namespace vpk::VP_CLASS_NS

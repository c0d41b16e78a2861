// Large-order complex FFT of processor classes 0-1 (complex order 17 and up): the entry points of the
// shared driver over the class's trait, and its pieces (gather, scatter, column passes) one by one.
#include "core/dispatch_tables.h"
#include "fft/fft_large_driver.h"
#include "fft/fft_kernels.h"
#include "wiring/class_wiring.h"

namespace
{
using Fft = vpk::wiring::sse2::Fft;
} // namespace

extern "C"
{
    void vpk_fft_large_forward_c32_sse2(const VpFftSpec* spec, const VpComplexF32* src, VpComplexF32* dst,
                                        int32_t n, void* work)
    {
        vpk::sse2::driver<Fft, false>(spec, src, dst, n, work);
    }

    void vpk_fft_large_inverse_c32_sse2(const VpFftSpec* spec, const VpComplexF32* src, VpComplexF32* dst,
                                        int32_t n, void* work)
    {
        vpk::sse2::driver<Fft, true>(spec, src, dst, n, work);
    }

    void vpk_fft_large_forward_step_c32_sse2(const VpFftSpec* spec, VpComplexF32* data, int32_t m,
                                             int32_t depth, void* work)
    {
        vpk::sse2::levelBody<Fft, false>(spec, reinterpret_cast<float*>(data), m, depth,
                                         static_cast<float*>(work), false);
    }

    void vpk_fft_large_inverse_step_c32_sse2(const VpFftSpec* spec, VpComplexF32* data, int32_t m,
                                             int32_t depth, void* work)
    {
        vpk::sse2::levelBody<Fft, true>(spec, reinterpret_cast<float*>(data), m, depth,
                                        static_cast<float*>(work), false);
    }

    void vpk_fft_gather_columns_c32_sse2(const VpComplexF32* src, VpComplexF32* dst, int32_t stride,
                                         int32_t rows, int32_t cols)
    {
        vpk::sse2::gather<vpk::sse2::V4f>(reinterpret_cast<const float*>(src), reinterpret_cast<float*>(dst),
                                          stride, rows, cols);
    }

    void vpk_fft_scatter_columns_c32_sse2(VpComplexF32* dst, const VpComplexF32* src, int32_t stride,
                                          int32_t rows, int32_t cols, int32_t interleave)
    {
        vpk::sse2::scatter<vpk::sse2::V4f>(reinterpret_cast<float*>(dst), reinterpret_cast<const float*>(src),
                                           stride, rows, cols, interleave == 1);
    }

    // Counterparts of gather and scatter for complex data held as separate real and imaginary arrays (stride
    // in floats); the gathered block is in the block-split layout.
    void vpk_fft_gather_columns_split_f32_sse2(const float* re, const float* im, float* dst, int32_t stride,
                                               int32_t rows, int32_t cols)
    {
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < cols; c += 4)
            {
                float* d = dst + 2 * (r * cols + c);
                vpk::sse2::V4f::loadu(re + r * stride + c).store(d);
                vpk::sse2::V4f::loadu(im + r * stride + c).store(d + 4);
            }
    }

    void vpk_fft_scatter_columns_split_f32_sse2(float* re, float* im, const float* src, int32_t stride,
                                                int32_t rows, int32_t cols)
    {
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < cols; c += 4)
            {
                const float* s = src + 2 * (r * cols + c);
                vpk::sse2::V4f::load(s).storeu(re + r * stride + c);
                vpk::sse2::V4f::load(s + 4).storeu(im + r * stride + c);
            }
    }

    void vpk_fft_radix8_pass_forward_c32_sse2(float* data, float*, int32_t span, int32_t groups,
                                              const float* twiddles)
    {
        vpk::sse2::pass<vpk::sse2::V4f, 8, false>(data, span, groups, twiddles);
    }

    void vpk_fft_radix4_pass_forward_c32_sse2(float* data, float*, int32_t span, int32_t groups,
                                              const float* twiddles)
    {
        vpk::sse2::radix4Pass<vpk::sse2::V4f, false>(data, span, groups, twiddles);
    }

    void vpk_fft_radix8_pass_inverse_c32_sse2(float* data, float*, int32_t span, int32_t groups,
                                              const float* twiddles)
    {
        vpk::sse2::pass<vpk::sse2::V4f, 8, true>(data, span, groups, twiddles);
    }

    void vpk_fft_radix4_pass_inverse_c32_sse2(float* data, float*, int32_t span, int32_t groups,
                                              const float* twiddles)
    {
        vpk::sse2::radix4Pass<vpk::sse2::V4f, true>(data, span, groups, twiddles);
    }
}

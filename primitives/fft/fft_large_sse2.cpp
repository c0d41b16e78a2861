// Large-order complex FFT of processor classes 0-1 (complex order 17 and up): the shared entry points, and
// the gathers and scatters of separate real and imaginary arrays this class has alone.
#include "core/dispatch_tables.h"
#include "fft/fft_large_class.inc"

extern "C"
{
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
}

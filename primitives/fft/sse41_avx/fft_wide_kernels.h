// The FFT kernels only class 4 (four-lane vectors) has; the kernels of classes 4 and 5 that other classes
// copy too are in fft_class_kernels.h and fft_small_kernels.h (from the FFT kernel list), their order plans
// in fft_plans.h. Internal: not part of vp.h.
#pragma once

#include <cstdint>

#include "fft/fft_kernels.h"

extern "C"
{
    // Class-4 kernels no operation reaches (as its separate-array mixed-radix kernels): the eight-column
    // transform of 8N points: two four-column calls (columns 0-3, then the source advanced by four values
    // and dst by 4N values) into eight column results in the split layout, then one combine pass over k.
    // src: interleaved rows of eight values; work (4N values, aligned to 16 bytes) only when dst is the
    // source or not aligned to 16 bytes.
    void vpk_fft_four_columns_forward_c32_sse41(const float* src, float* dst, uint64_t n,
                                                const float* twiddles, const int32_t* bitrev, void* work);
    void vpk_fft_four_columns_inverse_c32_sse41(const float* src, float* dst, uint64_t n,
                                                const float* twiddles, const int32_t* bitrev, void* work);
    // dst aligned to 16 bytes; it is the work area.
    void vpk_fft_four_columns_forward_real_imag_f32_sse41(const float* srcRe, const float* srcIm, float* dst,
                                                          uint64_t n, const float* twiddles,
                                                          const int32_t* bitrev);
    void vpk_fft_four_columns_inverse_real_imag_f32_sse41(const float* srcRe, const float* srcIm, float* dst,
                                                          uint64_t n, const float* twiddles,
                                                          const int32_t* bitrev);
    // src: the eight column results (aligned to 16 bytes); count values of k (a multiple of 4) from the
    // pointers given; combineTwiddles: 56 floats per four values of k (the last radix-8 section of the
    // order log2(8N) mixed-radix table). Both directions read the forward values.
    void vpk_fft_combine_columns_forward_c32_sse41(float* src, float* dst, uint64_t n, uint64_t count,
                                                   const float* combineTwiddles);
    void vpk_fft_combine_columns_inverse_c32_sse41(float* src, float* dst, uint64_t n, uint64_t count,
                                                   const float* combineTwiddles);
    void vpk_fft_combine_columns_forward_real_imag_f32_sse41(const float* src, float* dstRe, float* dstIm,
                                                             uint64_t n, int32_t count,
                                                             const float* combineTwiddles);
    void vpk_fft_combine_columns_inverse_real_imag_f32_sse41(const float* src, float* dstRe, float* dstIm,
                                                             uint64_t n, int32_t count,
                                                             const float* combineTwiddles);
}

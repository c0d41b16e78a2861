// Eight-way transform kernels of the class 2 and class 3 kernel sets (nothing in the library calls them):
// sub-transform kernels (four residues per call, from interleaved values or separate arrays, into the
// split-by-four working array) and combine kernels (working array to interleaved values or separate
// arrays). M from 64 to 2^19. Class 3 entry points run the same code. Internal: not part of vp.h.
#pragma once

#include <cstdint>

extern "C"
{
#define VPK_FFT_DECLARE_DIT8(tag)                                                                            \
    void vpk_fft_dit8_subffts_forward_c32_##tag(const float* src, float* dst, int64_t m,                     \
                                                const float* twiddles, const int32_t* indexTable,            \
                                                float* work);                                                \
    void vpk_fft_dit8_subffts_inverse_c32_##tag(const float* src, float* dst, int64_t m,                     \
                                                const float* twiddles, const int32_t* indexTable,            \
                                                float* work);                                                \
    void vpk_fft_dit8_subffts_forward_split_c32_##tag(const float* re, const float* im, float* dst,          \
                                                      int64_t m, const float* twiddles,                      \
                                                      const int32_t* indexTable);                            \
    void vpk_fft_dit8_subffts_inverse_split_c32_##tag(const float* re, const float* im, float* dst,          \
                                                      int64_t m, const float* twiddles,                      \
                                                      const int32_t* indexTable);                            \
    void vpk_fft_dit8_combine_forward_c32_##tag(const float* w, float* dst, int64_t m, int64_t n,            \
                                                const float* twiddles);                                      \
    void vpk_fft_dit8_combine_inverse_c32_##tag(const float* w, float* dst, int64_t m, int64_t n,            \
                                                const float* twiddles);                                      \
    void vpk_fft_dit8_combine_forward_split_c32_##tag(const float* w, float* re, float* im, int64_t m,       \
                                                      int64_t n, const float* twiddles);                     \
    void vpk_fft_dit8_combine_inverse_split_c32_##tag(const float* w, float* re, float* im, int64_t m,       \
                                                      int64_t n, const float* twiddles);
    VPK_FFT_DECLARE_DIT8(ssse3)
    VPK_FFT_DECLARE_DIT8(movbe)
#undef VPK_FFT_DECLARE_DIT8
}

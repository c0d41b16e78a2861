// Eight-way transform kernels of processor classes 2 and 3.
#include "fft/ssse3/fft_dit8_ssse3.h"

#include <initializer_list>

#include "fft/fft_dit8_kernels.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
// Radices of the stages after the first for a sub-transform of 2^n points: radix 4 until the bits left are
// a multiple of three, then radix 8; 2^18 instead ends with a radix-4 stage (4, 8, 8, 8, 8, 4).
int dit8Plan(int64_t m, int* radix)
{
    const int n = __builtin_ctzll(static_cast<unsigned long long>(m));
    int count = 0;
    if (n == 18)
    {
        for (int r : {4, 8, 8, 8, 8, 4})
            radix[count++] = r;
        return count;
    }
    for (int left = n - 2; left > 0;)
    {
        const bool eight = left % 3 == 0;
        radix[count++] = eight ? 8 : 4;
        left -= eight ? 3 : 2;
    }
    return count;
}

template <bool Inverse>
void subInterleaved(const float* src, float* dst, int64_t m, const float* tw, const int32_t* index,
                    float* work)
{
    int plan[16];
    const int stages = dit8Plan(m, plan);
    dit8SubInterleaved<Inverse>(src, dst, m, plan, stages, tw, index, work);
}

template <bool Inverse>
void subSplit(const float* re, const float* im, float* dst, int64_t m, const float* tw, const int32_t* index)
{
    int plan[16];
    const int stages = dit8Plan(m, plan);
    dit8SubSplit<Inverse>(re, im, dst, m, plan, stages, tw, index);
}

template <bool Inverse> void combine(const float* w, float* dst, int64_t m, int64_t n, const float* tw)
{
    dit8Combine<Inverse>(w, m, n, tw, [&](int64_t at, C4 x) { storeC4Interleaved(dst + 2 * at, x); });
}

template <bool Inverse>
void combineSplit(const float* w, float* re, float* im, int64_t m, int64_t n, const float* tw)
{
    dit8Combine<Inverse>(w, m, n, tw,
                         [&](int64_t at, C4 x)
                         {
                             x.r.storeu(re + at);
                             x.i.storeu(im + at);
                         });
}
} // namespace
} // namespace vpk::VP_CLASS_NS

#define VPK_FFT_DEFINE_DIT8(tag)                                                                             \
    void vpk_fft_dit8_subffts_forward_c32_##tag(const float* src, float* dst, int64_t m,                     \
                                                const float* twiddles, const int32_t* indexTable,            \
                                                float* work)                                                 \
    {                                                                                                        \
        vpk::VP_CLASS_NS::subInterleaved<false>(src, dst, m, twiddles, indexTable, work);                    \
    }                                                                                                        \
    void vpk_fft_dit8_subffts_inverse_c32_##tag(const float* src, float* dst, int64_t m,                     \
                                                const float* twiddles, const int32_t* indexTable,            \
                                                float* work)                                                 \
    {                                                                                                        \
        vpk::VP_CLASS_NS::subInterleaved<true>(src, dst, m, twiddles, indexTable, work);                     \
    }                                                                                                        \
    void vpk_fft_dit8_subffts_forward_split_c32_##tag(const float* re, const float* im, float* dst,          \
                                                      int64_t m, const float* twiddles,                      \
                                                      const int32_t* indexTable)                             \
    {                                                                                                        \
        vpk::VP_CLASS_NS::subSplit<false>(re, im, dst, m, twiddles, indexTable);                             \
    }                                                                                                        \
    void vpk_fft_dit8_subffts_inverse_split_c32_##tag(const float* re, const float* im, float* dst,          \
                                                      int64_t m, const float* twiddles,                      \
                                                      const int32_t* indexTable)                             \
    {                                                                                                        \
        vpk::VP_CLASS_NS::subSplit<true>(re, im, dst, m, twiddles, indexTable);                              \
    }                                                                                                        \
    void vpk_fft_dit8_combine_forward_c32_##tag(const float* w, float* dst, int64_t m, int64_t n,            \
                                                const float* twiddles)                                       \
    {                                                                                                        \
        vpk::VP_CLASS_NS::combine<false>(w, dst, m, n, twiddles);                                            \
    }                                                                                                        \
    void vpk_fft_dit8_combine_inverse_c32_##tag(const float* w, float* dst, int64_t m, int64_t n,            \
                                                const float* twiddles)                                       \
    {                                                                                                        \
        vpk::VP_CLASS_NS::combine<true>(w, dst, m, n, twiddles);                                             \
    }                                                                                                        \
    void vpk_fft_dit8_combine_forward_split_c32_##tag(const float* w, float* re, float* im, int64_t m,       \
                                                      int64_t n, const float* twiddles)                      \
    {                                                                                                        \
        vpk::VP_CLASS_NS::combineSplit<false>(w, re, im, m, n, twiddles);                                    \
    }                                                                                                        \
    void vpk_fft_dit8_combine_inverse_split_c32_##tag(const float* w, float* re, float* im, int64_t m,       \
                                                      int64_t n, const float* twiddles)                      \
    {                                                                                                        \
        vpk::VP_CLASS_NS::combineSplit<true>(w, re, im, m, n, twiddles);                                     \
    }

extern "C"
{
    VPK_FFT_DEFINE_DIT8(ssse3)
    // Class 3: the same instructions under its own names.
    VPK_FFT_DEFINE_DIT8(movbe)
}

// Class-4 complex FFT kernels that only re-arrange where the mixed-radix transform reads and writes: on
// separate arrays of real and imaginary parts (full and permuted), and the eight-column transform (two
// four-column calls, then one radix-8 combine pass). They run the same first-stage arithmetic, the same
// later stages and the same radix-8 butterfly as the interleaved kernels, so their results are the
// interleaved kernels' bits. No operation reaches them.
#include "fft/fft_mixed_four.h"
#include "fft/sse41_avx/fft_wide_kernels.h"

namespace vpk::VP_CLASS_NS::mixed::four
{
namespace
{
// The work array's split layout into the two arrays (any float alignment).
void splitToArrays(const float* y, float* re, float* im, int64_t n)
{
    for (int64_t g = 0; g < n / 4; ++g)
    {
        V4f::load(y + 8 * g).storeu(re + 4 * g);
        V4f::load(y + 8 * g + 4).storeu(im + 4 * g);
    }
}

// First stage with the bit reversal folded in, from separate arrays: the four consecutive values at
// p = 2·index[4t] (p + l is the base of group t + rev2(l)·N/16) come in one vector per array.
template <bool Inverse>
void firstStageArrays(const float* re, const float* im, float* y, int64_t n, const int32_t* index)
{
    const int64_t quarter = n / 4, sixteenth = n / 16;
    for (int64_t t = 0; t < sixteenth; ++t)
    {
        const int64_t p = 2 * int64_t{index[4 * t]};
        C u[4];
        for (int q = 0; q < 4; ++q)
            u[q] = {V4f::loadu(re + p + q * quarter), V4f::loadu(im + p + q * quarter)};
        const int64_t group[4] = {t, t + 2 * sixteenth, t + sixteenth, t + 3 * sixteenth};
        firstStore<Inverse>(u[0], u[1], u[2], u[3], y, group);
    }
}

// First stage on bit-reversed separate arrays: group m is the 4-point DFT of positions 4m, 4m + 2, 4m + 1,
// 4m + 3; four groups per step, transposed so each vector holds one element of the four groups.
template <bool Inverse> void firstStagePermutedArrays(const float* re, const float* im, float* y, int64_t n)
{
    for (int64_t m = 0; m < n / 4; m += 4)
    {
        _mm_prefetch(reinterpret_cast<const char*>(re + 4 * m + 64), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(im + 4 * m + 64), _MM_HINT_T0);
        C g[4];
        for (int k = 0; k < 4; ++k)
            g[k] = {V4f::loadu(re + 4 * (m + k)), V4f::loadu(im + 4 * (m + k))};
        transpose(g[0].r, g[1].r, g[2].r, g[3].r);
        transpose(g[0].i, g[1].i, g[2].i, g[3].i);
        const int64_t group[4] = {m, m + 1, m + 2, m + 3};
        firstStore<Inverse>(g[0], g[2], g[1], g[3], y, group);
    }
}

template <bool Inverse>
void fullArrays(const float* re, const float* im, float* dstRe, float* dstIm, int64_t n, const float* tw,
                const int32_t* index, void* work)
{
    if (n == 8)
    {
        eightPointArrays<Inverse>(re, im, dstRe, dstIm);
        return;
    }
    auto* y = static_cast<float*>(work);
    firstStageArrays<Inverse>(re, im, y, n, index);
    laterStages<Inverse>(y, y, n, tw, false);
    splitToArrays(y, dstRe, dstIm, n);
}

template <bool Inverse> void permutedArrays(float* re, float* im, int64_t n, const float* tw, void* work)
{
    auto* y = static_cast<float*>(work);
    firstStagePermutedArrays<Inverse>(re, im, y, n);
    laterStages<Inverse>(y, y, n, tw, false);
    splitToArrays(y, re, im, n);
}

// Four columns of an 8N-point input (rows of eight values): for every index entry i, rows r + q·N/4 with
// r = entry/2 give lane c the first-stage inputs of column c, stored as group i of column c's block; then
// each block runs the N-point later stages, the last one keeping the split layout in dst.
template <bool Inverse, bool Arrays>
void fourColumns(const float* a, const float* b, float* area, float* dst, int64_t n, const float* tw,
                 const int32_t* index)
{
    const int64_t quarter = n / 4;
    for (int64_t i = 0; i < quarter; ++i)
    {
        const int64_t r = index[i] / 2;
        C u[4];
        for (int q = 0; q < 4; ++q)
        {
            const int64_t row = r + q * quarter;
            u[q] = Arrays ? C{V4f::loadu(a + 8 * row), V4f::loadu(b + 8 * row)}
                          : loadDeinterleaved(a + 16 * row);
        }
        const int64_t group[4] = {i, quarter + i, 2 * quarter + i, 3 * quarter + i};
        firstStore<Inverse>(u[0], u[1], u[2], u[3], area, group);
    }
    for (int c = 0; c < 4; ++c)
        laterStages<Inverse>(area + 2 * n * c, dst + 2 * n * c, n, tw, false);
}

// The radix-8 stage of span N over the eight column results (column j is input j, times slot j of its
// table block), for count values of k; out interleaved or to two arrays.
template <bool Inverse, bool Arrays>
void combine(const float* src, float* d0, float* d1, int64_t n, int64_t count, const float* tw)
{
    for (int64_t k = 0; k < count; k += 4, tw += 56)
    {
        auto get = [&](int j)
        {
            const C x = loadCx<V4f>(src + 2 * (k + j * n));
            return j == 0
                       ? x
                       : twiddle<Inverse>(x, V4f::loadu(tw + 8 * (j - 1)), V4f::loadu(tw + 8 * (j - 1) + 4));
        };
        auto put = [&](int t, C x)
        {
            if constexpr (Arrays)
            {
                x.r.storeu(d0 + k + t * n);
                x.i.storeu(d1 + k + t * n);
            }
            else
                storeInterleaved(d0 + 2 * (k + t * n), x.r, x.i);
        };
        dft8<Inverse, V4f, Rot8::ScaleFirst, SqrtHalf::Above>(get, put);
    }
}

template <bool Inverse>
void fourColumnsInterleaved(const float* src, float* dst, int64_t n, const float* tw, const int32_t* index,
                            void* work)
{
    float* area = (src != dst && isAligned(dst, 16)) ? dst : static_cast<float*>(work);
    fourColumns<Inverse, false>(src, nullptr, area, dst, n, tw, index);
}
} // namespace
} // namespace vpk::VP_CLASS_NS::mixed::four

namespace four = vpk::VP_CLASS_NS::mixed::four;

extern "C"
{
    void vpk_fft_mixed_radix_forward_real_imag_f32_sse41(const float* srcRe, const float* srcIm, float* dstRe,
                                                         float* dstIm, int32_t n, const float* twiddles,
                                                         const int32_t* bitrev, void* work)
    {
        four::fullArrays<false>(srcRe, srcIm, dstRe, dstIm, n, twiddles, bitrev, work);
    }

    void vpk_fft_mixed_radix_inverse_real_imag_f32_sse41(const float* srcRe, const float* srcIm, float* dstRe,
                                                         float* dstIm, int32_t n, const float* twiddles,
                                                         const int32_t* bitrev, void* work)
    {
        four::fullArrays<true>(srcRe, srcIm, dstRe, dstIm, n, twiddles, bitrev, work);
    }

    void vpk_fft_mixed_radix_forward_permuted_real_imag_f32_sse41(float* re, float* im, uint64_t n,
                                                                  const float* twiddles, void* work)
    {
        four::permutedArrays<false>(re, im, static_cast<int64_t>(n), twiddles, work);
    }

    void vpk_fft_mixed_radix_inverse_permuted_real_imag_f32_sse41(float* re, float* im, uint64_t n,
                                                                  const float* twiddles, void* work)
    {
        four::permutedArrays<true>(re, im, static_cast<int64_t>(n), twiddles, work);
    }

    void vpk_fft_four_columns_forward_c32_sse41(const float* src, float* dst, uint64_t n,
                                                const float* twiddles, const int32_t* bitrev, void* work)
    {
        four::fourColumnsInterleaved<false>(src, dst, static_cast<int64_t>(n), twiddles, bitrev, work);
    }

    void vpk_fft_four_columns_inverse_c32_sse41(const float* src, float* dst, uint64_t n,
                                                const float* twiddles, const int32_t* bitrev, void* work)
    {
        four::fourColumnsInterleaved<true>(src, dst, static_cast<int64_t>(n), twiddles, bitrev, work);
    }

    void vpk_fft_four_columns_forward_real_imag_f32_sse41(const float* srcRe, const float* srcIm, float* dst,
                                                          uint64_t n, const float* twiddles,
                                                          const int32_t* bitrev)
    {
        four::fourColumns<false, true>(srcRe, srcIm, dst, dst, static_cast<int64_t>(n), twiddles, bitrev);
    }

    void vpk_fft_four_columns_inverse_real_imag_f32_sse41(const float* srcRe, const float* srcIm, float* dst,
                                                          uint64_t n, const float* twiddles,
                                                          const int32_t* bitrev)
    {
        four::fourColumns<true, true>(srcRe, srcIm, dst, dst, static_cast<int64_t>(n), twiddles, bitrev);
    }

    void vpk_fft_combine_columns_forward_c32_sse41(float* src, float* dst, uint64_t n, uint64_t count,
                                                   const float* combineTwiddles)
    {
        four::combine<false, false>(src, dst, nullptr, static_cast<int64_t>(n), static_cast<int64_t>(count),
                                    combineTwiddles);
    }

    void vpk_fft_combine_columns_inverse_c32_sse41(float* src, float* dst, uint64_t n, uint64_t count,
                                                   const float* combineTwiddles)
    {
        four::combine<true, false>(src, dst, nullptr, static_cast<int64_t>(n), static_cast<int64_t>(count),
                                   combineTwiddles);
    }

    void vpk_fft_combine_columns_forward_real_imag_f32_sse41(const float* src, float* dstRe, float* dstIm,
                                                             uint64_t n, int32_t count,
                                                             const float* combineTwiddles)
    {
        four::combine<false, true>(src, dstRe, dstIm, static_cast<int64_t>(n), count, combineTwiddles);
    }

    void vpk_fft_combine_columns_inverse_real_imag_f32_sse41(const float* src, float* dstRe, float* dstIm,
                                                             uint64_t n, int32_t count,
                                                             const float* combineTwiddles)
    {
        four::combine<true, true>(src, dstRe, dstIm, static_cast<int64_t>(n), count, combineTwiddles);
    }
}

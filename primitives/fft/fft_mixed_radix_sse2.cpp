// Mixed-radix complex FFT (the medium orders) of processor classes 0-1: decimation in time in radix-4 and
// radix-8 stages on the block-split layout. The fused kernels fold the bit reversal into the first stage; the
// permuted ones start from bit-reversed data.
#include "fft/fft_codelets.h"
#include "fft/fft_kernels.h"
#include "fft/fft_mixed_four.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
// Fused first stage: group j reads src[beta_j + s·N/4], beta_j = rev(j); group j + N/8 reads the
// neighbouring elements, so one 16-byte load serves two groups.
template <bool Inverse> void firstStageFused(const float* src, float* y, int32_t n, const int32_t* index)
{
    const int32_t quarter = n / 4;
    const int32_t eighth = n / 8;
    for (int32_t j = 0; j < eighth; j += 2)
    {
        const int32_t b0 = j == 0 ? 0 : index[2 * j];
        const int32_t b1 = index[2 * j + 2];
        C4 r[4];
        for (int s = 0; s < 4; ++s)
        {
            const V4f u = V4f::loadu(src + 2 * (b0 + s * quarter));
            const V4f v = V4f::loadu(src + 2 * (b1 + s * quarter));
            r[s] = {evenLanes(u, v), oddLanes(u, v)};
        }
        const int64_t blocks[4] = {j, j + eighth, j + 1, j + 1 + eighth};
        mixed::four::firstStore<Inverse>(r[0], r[1], r[2], r[3], y, blocks);
    }
}

// Every stage after the first; the last one writes out in the requested layout.
template <bool Inverse> void laterStages(float* y, float* out, int32_t n, const float* tw, bool interleaved)
{
    int radix[16];
    const int stages = fftStagePlan(log2Of(n), radix);
    int32_t span = 4;
    for (int st = 0; st < stages; ++st)
    {
        const bool last = st == stages - 1;
        mixed::runStage<V4f, Inverse, Rot8::ScaleFirst, SqrtHalf::Above>(radix[st], last, interleaved, y,
                                                                         last ? out : y, 0, n, span, tw);
        tw += 2 * (radix[st] - 1) * span;
        span *= radix[st];
    }
}

template <bool Inverse>
void fused(const VpComplexF32* src, VpComplexF32* dst, int32_t n, const float* tw, const int32_t* index,
           void* work)
{
    const auto* s = reinterpret_cast<const float*>(src);
    auto* d = reinterpret_cast<float*>(dst);
    if (n == 8)
    {
        eightPointPairs<Inverse>(s, d);
        return;
    }
    float* y = (src != dst && isAligned(d, 16)) ? d : static_cast<float*>(work);
    firstStageFused<Inverse>(s, y, n, index);
    laterStages<Inverse>(y, d, n, tw, true);
}

template <bool Inverse>
void permuted(VpComplexF32* data, int32_t n, const float* tw, void* work, int32_t layout)
{
    auto* d = reinterpret_cast<float*>(data);
    float* y = isAligned(d, 16) ? d : static_cast<float*>(work);
    mixed::four::firstStagePermuted<Inverse>(d, y, n);
    laterStages<Inverse>(y, d, n, tw, layout == 1);
}
} // namespace
} // namespace vpk::VP_CLASS_NS

extern "C"
{
    void vpk_fft_mixed_radix_forward_c32_sse2(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                              const float* twiddles, const int32_t* indexTable, void* work)
    {
        vpk::sse2::fused<false>(src, dst, n, twiddles, indexTable, work);
    }

    void vpk_fft_mixed_radix_inverse_c32_sse2(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                              const float* twiddles, const int32_t* indexTable, void* work)
    {
        vpk::sse2::fused<true>(src, dst, n, twiddles, indexTable, work);
    }

    void vpk_fft_mixed_radix_forward_permuted_c32_sse2(VpComplexF32* data, int32_t n, const float* twiddles,
                                                       void* work, int32_t layout)
    {
        vpk::sse2::permuted<false>(data, n, twiddles, work, layout);
    }

    void vpk_fft_mixed_radix_inverse_permuted_c32_sse2(VpComplexF32* data, int32_t n, const float* twiddles,
                                                       void* work, int32_t layout)
    {
        vpk::sse2::permuted<true>(data, n, twiddles, work, layout);
    }
}

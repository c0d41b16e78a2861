// Medium-order complex FFT of processor classes 0-1: decimation in time in radix-4 and radix-8 stages on
// the block-split layout. The fused kernels fold the bit reversal into the first stage; the permuted ones
// start from bit-reversed data.
#include "fft/fft_butterflies.h"
#include "fft/fft_common.h"
#include "fft/fft_kernels.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
enum class Out
{
    BlockSplit,  // stays in the block-split layout (in the intermediate buffer or copied out)
    Interleaved, // converted to (re, im) pairs while stored
};

// One stage of radix R over input span L: y holds the intermediate data; out receives the result (y itself
// for the inner stages).
template <int R, bool Inverse, Out Mode>
void stage(const float* y, float* out, int32_t n, int32_t span, const float* tw)
{
    constexpr int kRev4[4] = {0, 2, 1, 3};
    constexpr int kRev8[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int32_t g = 0; g < n; g += R * span)
    {
        const float* twp = tw;
        for (int32_t p = 0; p < span; p += 4, twp += 8 * (R - 1))
        {
            const int32_t base = 2 * (g + p);
            // Segment b holds logical input rev(b); rev is its own inverse.
            auto get = [&](int s)
            {
                const int b = R == 4 ? kRev4[s] : kRev8[s];
                const C4 a = loadC4(y + base + 2 * b * span);
                return s == 0 ? a
                              : twiddle<Inverse>(a, V4f::load(twp + 8 * (s - 1)),
                                                 V4f::load(twp + 8 * (s - 1) + 4));
            };
            auto put = [&](int q, C4 x)
            {
                float* dst = out + base + 2 * q * span;
                if (Mode == Out::Interleaved)
                    storeC4Interleaved(dst, x);
                else if (out == y)
                    storeC4(dst, x);
                else
                {
                    x.r.storeu(dst);
                    x.i.storeu(dst + 4);
                }
            };
            if constexpr (R == 4)
            {
                C4 x0, x1, x2, x3;
                radix4<Inverse>(get(0), get(1), get(2), get(3), x0, x1, x2, x3);
                put(0, x0);
                put(1, x1);
                put(2, x2);
                put(3, x3);
            }
            else
                radix8<Inverse, V4f>(get, put, kSqrtHalfAbove);
        }
    }
}

// The first radix-4 stage of four groups whose inputs r[s] are given as lanes; stores the four output
// blocks at y + 8·block[lane].
template <bool Inverse>
[[gnu::always_inline]] inline void firstStageStore(const C4* r, float* y, const int32_t* block)
{
    C4 x0, x1, x2, x3;
    radix4<Inverse>(r[0], r[1], r[2], r[3], x0, x1, x2, x3);
    transpose(x0.r, x1.r, x2.r, x3.r);
    transpose(x0.i, x1.i, x2.i, x3.i);
    storeC4(y + 8 * block[0], {x0.r, x0.i});
    storeC4(y + 8 * block[1], {x1.r, x1.i});
    storeC4(y + 8 * block[2], {x2.r, x2.i});
    storeC4(y + 8 * block[3], {x3.r, x3.i});
}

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
        const int32_t blocks[4] = {j, j + eighth, j + 1, j + 1 + eighth};
        firstStageStore<Inverse>(r, y, blocks);
    }
}

// Permuted first stage: group j holds its inputs at 4j .. 4j+3 in the order R0, R2, R1, R3.
template <bool Inverse> void firstStagePermuted(const float* data, float* y, int32_t n)
{
    for (int32_t j = 0; j < n / 4; j += 4)
    {
        V4f re[4], im[4];
        for (int g = 0; g < 4; ++g)
        {
            const V4f a = V4f::loadu(data + 8 * (j + g));
            const V4f b = V4f::loadu(data + 8 * (j + g) + 4);
            re[g] = evenLanes(a, b);
            im[g] = oddLanes(a, b);
        }
        transpose(re[0], re[1], re[2], re[3]);
        transpose(im[0], im[1], im[2], im[3]);
        const C4 r[4] = {{re[0], im[0]}, {re[2], im[2]}, {re[1], im[1]}, {re[3], im[3]}};
        const int32_t blocks[4] = {j, j + 1, j + 2, j + 3};
        firstStageStore<Inverse>(r, y, blocks);
    }
}

// Every stage after the first; the last one writes out in the requested layout.
template <bool Inverse> void laterStages(float* y, float* out, int32_t n, const float* tw, bool interleaved)
{
    int log = 0;
    while ((int32_t{1} << log) < n)
        ++log;
    int radix[16];
    const int stages = fftStagePlan(log, radix);
    int32_t span = 4;
    for (int st = 0; st < stages; ++st)
    {
        const bool last = st == stages - 1;
        float* dst = last ? out : y;
        if (radix[st] == 4)
        {
            if (last && interleaved)
                stage<4, Inverse, Out::Interleaved>(y, dst, n, span, tw);
            else
                stage<4, Inverse, Out::BlockSplit>(y, dst, n, span, tw);
        }
        else
        {
            if (last && interleaved)
                stage<8, Inverse, Out::Interleaved>(y, dst, n, span, tw);
            else
                stage<8, Inverse, Out::BlockSplit>(y, dst, n, span, tw);
        }
        tw += 2 * (radix[st] - 1) * span;
        span *= radix[st];
    }
}

// Eight points: two 4-point transforms and one combining step with W8^k, no tables.
template <bool Inverse> void fft8(const float* src, float* dst)
{
    const float c = kSqrtHalfAbove;
    float xr[8], xi[8];
    for (int i = 0; i < 8; ++i)
    {
        xr[i] = src[2 * i];
        xi[i] = src[2 * i + 1];
    }
    float er[4], ei[4], or_[4], oi[4];
    for (int h = 0; h < 2; ++h)
    {
        float* tr = h == 0 ? er : or_;
        float* ti = h == 0 ? ei : oi;
        const float r0 = xr[h], i0 = xi[h], r1 = xr[h + 2], i1 = xi[h + 2];
        const float r2 = xr[h + 4], i2 = xi[h + 4], r3 = xr[h + 6], i3 = xi[h + 6];
        const float fr = r0 + r2, fi = i0 + i2, e_r = r0 - r2, e_i = i0 - i2;
        const float sr = r1 + r3, si = i1 + i3, dr = r1 - r3, di = i1 - i3;
        tr[0] = fr + sr;
        ti[0] = fi + si;
        tr[2] = fr - sr;
        ti[2] = fi - si;
        tr[1] = Inverse ? e_r - di : e_r + di;
        ti[1] = Inverse ? e_i + dr : e_i - dr;
        tr[3] = Inverse ? e_r + di : e_r - di;
        ti[3] = Inverse ? e_i - dr : e_i + dr;
    }
    const float wr[4] = {1.0f, c, 0.0f, -c};
    const float wi[4] = {0.0f, -c, -1.0f, -c};
    float out[16];
    for (int k = 0; k < 4; ++k)
    {
        const float tr = Inverse ? or_[k] * wr[k] + oi[k] * wi[k] : or_[k] * wr[k] - oi[k] * wi[k];
        const float ti = Inverse ? oi[k] * wr[k] - or_[k] * wi[k] : oi[k] * wr[k] + or_[k] * wi[k];
        out[2 * k] = er[k] + tr;
        out[2 * k + 1] = ei[k] + ti;
        out[2 * k + 8] = er[k] - tr;
        out[2 * k + 9] = ei[k] - ti;
    }
    for (int i = 0; i < 16; ++i)
        dst[i] = out[i];
}

template <bool Inverse>
void fused(const VpComplexF32* src, VpComplexF32* dst, int32_t n, const float* tw, const int32_t* index,
           void* work)
{
    const auto* s = reinterpret_cast<const float*>(src);
    auto* d = reinterpret_cast<float*>(dst);
    if (n == 8)
    {
        fft8<Inverse>(s, d);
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
    firstStagePermuted<Inverse>(d, y, n);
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

// Mixed-radix complex FFT kernels of class 5 (64 to 262,144 points). The first stage writes the four-wide
// split layout (its 4-point groups), the second one (radix 4 over span 4) carries two runs in the two halves
// of each eight-lane vector and turns it into the eight-wide split layout that every later stage uses.
// Above 2,048 points the early stages run block by block, 2,048 values (16 KiB) at a time, so that they
// stay in the first-level cache.
#include "fft/fft_mixed_stages.h"
#include "fft/sse41_avx/fft_wide_kernels.h"

namespace vpk::avx::mixed::eight
{
namespace
{
using C8 = Cx<V8f>;

constexpr int64_t kBlock = 2048;

// The fused first stage's in-lane shuffle leaves the elements of its loads in lane order 0, 1, 4, 5, 2, 3,
// 6, 7; times N/32 of each lane is rev3 of its element, the group offset of its outputs.
constexpr int64_t kRevOfLane[8] = {0, 4, 1, 5, 2, 6, 3, 7};

// The four inputs u[q] (q = 0..3) of sub-step t of the fused first stage's step at p: the eight adjacent
// values at p + (2q + t)·N/8, real and imaginary parts apart.
[[gnu::always_inline]] inline void firstInputs(const float* p, int t, int64_t eighth, C8* u)
{
    for (int q = 0; q < 4; ++q)
    {
        const float* s = p + 2 * (2 * q + t) * eighth;
        const V8f a = V8f::loadu(s), b = V8f::loadu(s + 8);
        u[q] = {evenLanes(a, b), oddLanes(a, b)};
    }
}

// Eight 4-point groups, one per lane of u0..u3, stored in the four-wide split layout: lane l's group
// (4 real parts, then 4 imaginary parts) at y + offset[l]. With Halves each group's real and imaginary
// quarters are stored as 16-byte halves instead of finishing the 8 x 8 transpose: fewer shuffles, twice the
// stores, which pays while the working array stays in the first-level cache (measured: 5 % faster transforms
// up to 2,048 points, 5 % slower above).
template <bool Inverse, bool Halves>
[[gnu::always_inline]] inline void firstStore(C8 u0, C8 u1, C8 u2, C8 u3, float* y, const int64_t* offset)
{
    C8 y0, y1, y2, y3;
    dft4<Inverse>(u0, u1, u2, u3, y0, y1, y2, y3);
    V8f r[8] = {y0.r, y1.r, y2.r, y3.r, y0.i, y1.i, y2.i, y3.i};
    if constexpr (Halves)
    {
        transposeHalves(r);
        for (int l = 0; l < 4; ++l)
        {
            lowHalf(r[l]).store(y + offset[l]);
            lowHalf(r[l + 4]).store(y + offset[l] + 4);
            highHalf(r[l]).store(y + offset[l + 4]);
            highHalf(r[l + 4]).store(y + offset[l + 4] + 4);
        }
    }
    else
    {
        transpose(r);
        for (int l = 0; l < 8; ++l)
            r[l].store(y + offset[l]);
    }
}

// First stage with the bit reversal folded in: group m (positions 4m..4m+3) is the 4-point DFT of
// x[rev(m) + q·N/4], rev over n - 2 bits. With b = 4·e[16j] (a multiple of 8 below N/8), the eight adjacent
// values at b + c·N/8 (c = 0..7) feed the groups 2j + (c & 1) + rev3(element)·N/32, sixteen per step.
template <bool Inverse, bool Halves>
void firstStageFusedOver(const float* src, float* y, int64_t n, const int32_t* index)
{
    const int64_t eighth = n / 8, part = n / 32;
    for (int64_t j = 0; j < n / 64; ++j)
    {
        const float* p = src + 8 * int64_t{index[16 * j]};
        for (int t = 0; t < 2; ++t)
        {
            C8 u[4];
            firstInputs(p, t, eighth, u);
            int64_t offset[8];
            for (int l = 0; l < 8; ++l)
                offset[l] = 8 * (2 * j + t + kRevOfLane[l] * part);
            firstStore<Inverse, Halves>(u[0], u[1], u[2], u[3], y, offset);
        }
    }
}

// The outputs y0..y3 of a second-stage butterfly on two runs, one per 128-bit half, stored in the eight-wide
// split layout of the runs at lo and hi.
[[gnu::always_inline]] inline void storeRuns(C8 y0, C8 y1, C8 y2, C8 y3, float* lo, float* hi)
{
    lowHalves(y0.r, y1.r).store(lo);
    lowHalves(y0.i, y1.i).store(lo + 8);
    lowHalves(y2.r, y3.r).store(lo + 16);
    lowHalves(y2.i, y3.i).store(lo + 24);
    highHalves(y0.r, y1.r).store(hi);
    highHalves(y0.i, y1.i).store(hi + 8);
    highHalves(y2.r, y3.r).store(hi + 16);
    highHalves(y2.i, y3.i).store(hi + 24);
}
// The second stage's butterfly (radix 4 over span 4) on two runs at once, one per 128-bit half: blocks
// b0..b3 of both runs in, w1..w3 the twiddles of slots 1, 2, 3 (the same four-lane block in both halves).
template <bool Inverse>
[[gnu::always_inline]] inline void secondButterfly(C8 b0, C8 b1, C8 b2, C8 b3, V8f w1r, V8f w1i, V8f w2r,
                                                   V8f w2i, V8f w3r, V8f w3i, float* lo, float* hi)
{
    C8 y0, y1, y2, y3;
    dft4<Inverse>(b0, twiddle<Inverse>(b2, w1r, w1i), twiddle<Inverse>(b1, w2r, w2i),
                  twiddle<Inverse>(b3, w3r, w3i), y0, y1, y2, y3);
    storeRuns(y0, y1, y2, y3, lo, hi);
}

// The first two stages at once, up to 2,048 points: two steps of the fused first stage (sub-steps
// c = 2·(j & 1) + t) make the four groups 2j + c + rev3(element)·N/32 of each lane, which are the four
// blocks of one run of the second stage (radix 4 over span 4). After the in-half transposes a lane pair
// (l, l + 4) holds block c of two runs in its two halves, the very form the second stage computes on, so
// the four-wide split layout never goes through memory. Every value takes the same operations as in the
// two stages run one after the other.
template <bool Inverse>
void firstTwoStagesFused(const float* src, float* y, int64_t n, const int32_t* index, const float* tw)
{
    auto half = [&](int k) { return V8f::broadcast4(tw + 4 * k); };
    const V8f w1r = half(0), w1i = half(1), w2r = half(2), w2i = half(3), w3r = half(4), w3i = half(5);
    const int64_t eighth = n / 8, part = n / 32;
    for (int64_t j = 0; j < n / 64; j += 2)
    {
        V8f r[4][8]; // r[c][l]: real parts of block c of the runs of lanes l and l + 4; r[c][l + 4] imaginary
        for (int c = 0; c < 4; ++c)
        {
            C8 u[4], y0, y1, y2, y3;
            firstInputs(src + 8 * int64_t{index[16 * (j + c / 2)]}, c % 2, eighth, u);
            dft4<Inverse>(u[0], u[1], u[2], u[3], y0, y1, y2, y3);
            V8f* rc = r[c];
            rc[0] = y0.r, rc[1] = y1.r, rc[2] = y2.r, rc[3] = y3.r;
            rc[4] = y0.i, rc[5] = y1.i, rc[6] = y2.i, rc[7] = y3.i;
            transposeHalves(rc);
        }
        for (int l = 0; l < 4; ++l)
        {
            auto block = [&](int c) { return C8{r[c][l], r[c][l + 4]}; };
            secondButterfly<Inverse>(block(0), block(1), block(2), block(3), w1r, w1i, w2r, w2i, w3r, w3i,
                                     y + 8 * (2 * j + kRevOfLane[l] * part),
                                     y + 8 * (2 * j + kRevOfLane[l + 4] * part));
        }
    }
}

template <bool Inverse> void firstStageFused(const float* src, float* y, int64_t n, const int32_t* index)
{
    if (n <= kBlock)
        firstStageFusedOver<Inverse, true>(src, y, n, index);
    else
        firstStageFusedOver<Inverse, false>(src, y, n, index);
}

// First stage on bit-reversed data for the groups [first, last): group m is the 4-point DFT of data[4m],
// data[4m + 2], data[4m + 1], data[4m + 3]. Eight groups per step, read whole before they are written.
template <bool Inverse> void firstStagePermuted(const float* data, float* y, int64_t first, int64_t last)
{
    for (int64_t m = first; m < last; m += 8)
    {
        const float* p = data + 8 * m;
        _mm_prefetch(reinterpret_cast<const char*>(p + 128), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(p + 144), _MM_HINT_T0);
        V8f r[8];
        for (int k = 0; k < 8; ++k)
            r[k] = V8f::loadu(p + 8 * k);
        transpose(r); // r[f]: float f of each of the eight groups
        int64_t offset[8];
        for (int k = 0; k < 8; ++k)
            offset[k] = 8 * (m + k);
        firstStore<Inverse, false>({r[0], r[1]}, {r[4], r[5]}, {r[2], r[3]}, {r[6], r[7]}, y, offset);
    }
}

// Radix 4 over span 4 on the positions [begin, end): two runs of 16 per step, one in each 128-bit half,
// both with the stage's one four-lane twiddle block; reads the four-wide split layout and writes the
// eight-wide one.
template <bool Inverse> void secondStage(float* y, int64_t begin, int64_t end, const float* tw)
{
    auto half = [&](int k) { return V8f::broadcast4(tw + 4 * k); };
    const V8f w1r = half(0), w1i = half(1), w2r = half(2), w2i = half(3), w3r = half(4), w3i = half(5);
    for (int64_t g = begin; g < end; g += 32)
    {
        float* p = y + 2 * g;
        auto block = [&](int c)
        {
            const V8f a = V8f::load(p + 8 * c), b = V8f::load(p + 32 + 8 * c);
            return C8{lowHalves(a, b), highHalves(a, b)};
        };
        secondButterfly<Inverse>(block(0), block(1), block(2), block(3), w1r, w1i, w2r, w2i, w3r, w3i, p,
                                 p + 32);
    }
}

// The whole transform in the working array y (32-byte aligned); the last stage writes out. The full
// kernels (source given) run their first stage over the whole array first; the permuted ones run it on
// `data` block by block with the other early stages.
template <bool Inverse>
void transform(const float* src, const int32_t* index, const float* data, float* y, float* out, int64_t n,
               const float* tw, bool interleaved)
{
    int32_t radix[16];
    const int stages = vpk::class5StagePlan(log2Of(n), radix);
    const float* twAt[16];
    int64_t spanAt[16];
    int64_t span = 4;
    for (int st = 0; st < stages; ++st)
    {
        twAt[st] = tw;
        spanAt[st] = span;
        tw += 2 * (radix[st] - 1) * span;
        span *= radix[st];
    }
    auto run = [&](int st, int64_t begin, int64_t end)
    {
        if (st == 0)
            secondStage<Inverse>(y, begin, end, twAt[0]);
        else
        {
            const bool last = st == stages - 1;
            runStage<V8f, Inverse>(radix[st], last, interleaved, y, last ? out : y, begin, end, spanAt[st],
                                   twAt[st]);
        }
    };
    if (src != nullptr && n >= 128 && n <= kBlock)
    {
        firstTwoStagesFused<Inverse>(src, y, n, index, twAt[0]);
        for (int st = 1; st < stages; ++st)
            run(st, 0, n);
        return;
    }
    if (src != nullptr)
        firstStageFused<Inverse>(src, y, n, index);
    if (n <= kBlock)
    {
        if (src == nullptr)
            firstStagePermuted<Inverse>(data, y, 0, n / 4);
        for (int st = 0; st < stages; ++st)
            run(st, 0, n);
        return;
    }
    int early = 0;
    while (early < stages && spanAt[early] * radix[early] <= kBlock)
        ++early;
    for (int64_t b = 0; b < n; b += kBlock)
    {
        if (src == nullptr)
            firstStagePermuted<Inverse>(data, y, b / 4, (b + kBlock) / 4);
        for (int st = 0; st < early; ++st)
            run(st, b, b + kBlock);
    }
    for (int st = early; st < stages; ++st)
        run(st, 0, n);
}

template <bool Inverse>
void fused(const VpComplexF32* src, VpComplexF32* dst, int32_t n, const float* tw, const int32_t* index,
           void* work)
{
    const auto* s = reinterpret_cast<const float*>(src);
    auto* d = reinterpret_cast<float*>(dst);
    float* y = (src != dst && isAligned(d, 32)) ? d : static_cast<float*>(work);
    transform<Inverse>(s, index, nullptr, y, d, n, tw, true);
    clearUpper();
}

template <bool Inverse>
void permuted(VpComplexF32* data, int32_t n, const float* tw, void* work, int32_t naturalOrder)
{
    auto* d = reinterpret_cast<float*>(data);
    float* y = isAligned(d, 32) ? d : static_cast<float*>(work);
    transform<Inverse>(nullptr, nullptr, d, y, d, n, tw, naturalOrder == 1);
    clearUpper();
}
} // namespace
} // namespace vpk::avx::mixed::eight

extern "C"
{
    void vpk_fft_mixed_radix_forward_c32_avx(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                             const float* twiddles, const int32_t* bitrev, void* work)
    {
        vpk::avx::mixed::eight::fused<false>(src, dst, n, twiddles, bitrev, work);
    }

    void vpk_fft_mixed_radix_inverse_c32_avx(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                             const float* twiddles, const int32_t* bitrev, void* work)
    {
        vpk::avx::mixed::eight::fused<true>(src, dst, n, twiddles, bitrev, work);
    }

    void vpk_fft_mixed_radix_forward_permuted_c32_avx(VpComplexF32* data, int32_t n, const float* twiddles,
                                                      void* work, int32_t naturalOrder)
    {
        vpk::avx::mixed::eight::permuted<false>(data, n, twiddles, work, naturalOrder);
    }

    void vpk_fft_mixed_radix_inverse_permuted_c32_avx(VpComplexF32* data, int32_t n, const float* twiddles,
                                                      void* work, int32_t naturalOrder)
    {
        vpk::avx::mixed::eight::permuted<true>(data, n, twiddles, work, naturalOrder);
    }
}

// Mixed-radix complex FFT kernels of class 5 (64 to 262,144 points). The first stage writes the four-wide
// split layout (its 4-point groups), the second one (radix 4 over span 4) carries two runs in the two halves
// of each eight-lane vector and turns it into the eight-wide split layout that every later stage uses.
// Above 2,048 points the early stages run block by block, 2,048 values (16 KiB) at a time, so that they
// stay in the first-level cache.
#include "fft/sse41_avx/fft_mixed_stages.h"
#include "fft/sse41_avx/fft_wide_kernels.h"

namespace vpk::avx::mixed::eight
{
namespace
{
using C8 = Cx<V8f>;

constexpr int64_t kBlock = 2048;

// Transposes the two 4 x 4 blocks of rows r[0..3] and of rows r[4..7] inside each 128-bit half: afterwards
// r[l] (l < 4) holds column l of rows 0..3 in its low half and column l + 4 in its high half, r[l + 4] the
// same of rows 4..7.
[[gnu::always_inline]] inline void transposeHalves(V8f* r)
{
    const V8f t0 = interleaveLo(r[0], r[1]), t1 = interleaveHi(r[0], r[1]);
    const V8f t2 = interleaveLo(r[2], r[3]), t3 = interleaveHi(r[2], r[3]);
    const V8f t4 = interleaveLo(r[4], r[5]), t5 = interleaveHi(r[4], r[5]);
    const V8f t6 = interleaveLo(r[6], r[7]), t7 = interleaveHi(r[6], r[7]);
    const V8f s0 = shuffle<0, 1, 0, 1>(t0, t2), s1 = shuffle<2, 3, 2, 3>(t0, t2);
    const V8f s2 = shuffle<0, 1, 0, 1>(t1, t3), s3 = shuffle<2, 3, 2, 3>(t1, t3);
    const V8f s4 = shuffle<0, 1, 0, 1>(t4, t6), s5 = shuffle<2, 3, 2, 3>(t4, t6);
    const V8f s6 = shuffle<0, 1, 0, 1>(t5, t7), s7 = shuffle<2, 3, 2, 3>(t5, t7);
    r[0] = s0;
    r[1] = s1;
    r[2] = s2;
    r[3] = s3;
    r[4] = s4;
    r[5] = s5;
    r[6] = s6;
    r[7] = s7;
}

// Transposes the 8 x 8 matrix whose rows are r[0..7].
[[gnu::always_inline]] inline void transpose8(V8f* r)
{
    transposeHalves(r);
    const V8f s[8] = {r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]};
    for (int l = 0; l < 4; ++l)
    {
        r[l] = lowHalves(s[l], s[l + 4]);
        r[l + 4] = highHalves(s[l], s[l + 4]);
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
        transpose8(r);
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
    // The in-lane shuffle leaves the elements in lane order 0, 1, 4, 5, 2, 3, 6, 7; times N/32 of each lane
    // is rev3 of its element.
    constexpr int64_t kRevOfLane[8] = {0, 4, 1, 5, 2, 6, 3, 7};
    const int64_t eighth = n / 8, part = n / 32;
    for (int64_t j = 0; j < n / 64; ++j)
    {
        const float* p = src + 8 * int64_t{index[16 * j]};
        for (int t = 0; t < 2; ++t)
        {
            C8 u[4];
            for (int q = 0; q < 4; ++q)
            {
                const float* s = p + 2 * (2 * q + t) * eighth;
                const V8f a = V8f::loadu(s), b = V8f::loadu(s + 8);
                u[q] = {evenLanes(a, b), oddLanes(a, b)};
            }
            int64_t offset[8];
            for (int l = 0; l < 8; ++l)
                offset[l] = 8 * (2 * j + t + kRevOfLane[l] * part);
            firstStore<Inverse, Halves>(u[0], u[1], u[2], u[3], y, offset);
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
        transpose8(r); // r[f]: float f of each of the eight groups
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
        const C8 u0 = block(0);
        const C8 u1 = twiddle<Inverse>(block(2), w1r, w1i);
        const C8 u2 = twiddle<Inverse>(block(1), w2r, w2i);
        const C8 u3 = twiddle<Inverse>(block(3), w3r, w3i);
        C8 y0, y1, y2, y3;
        dft4<Inverse>(u0, u1, u2, u3, y0, y1, y2, y3);
        lowHalves(y0.r, y1.r).store(p);
        lowHalves(y0.i, y1.i).store(p + 8);
        lowHalves(y2.r, y3.r).store(p + 16);
        lowHalves(y2.i, y3.i).store(p + 24);
        highHalves(y0.r, y1.r).store(p + 32);
        highHalves(y0.i, y1.i).store(p + 40);
        highHalves(y2.r, y3.r).store(p + 48);
        highHalves(y2.i, y3.i).store(p + 56);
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
    const int stages = vpk::wide::class5StagePlan(log2Of(n), radix);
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

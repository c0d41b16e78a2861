// The four-lane mixed-radix complex FFT (8 to 131,072 points): decimation in time on bit-reversed order,
// a first radix-4 stage that gathers its inputs through the bit-reversal index table (or reads data that is
// already bit-reversed), then radix-4 stages while the bits still to merge are not a multiple of 3 and
// radix-8 stages after that, all on the four-wide split layout; the last stage converts to interleaved pairs
// while it stores. Every class that runs this plan and its twiddle table (classes 2, 3 and 4) stamps the
// entry points from fused<>() and permuted<>() in a source compiled with its own flags (the body uses only
// SSE operations), naming the radix-8 rounding its results keep (Rot8). The class 0-1 medium kernels
// (their own stage plan and bit-reversal table) share its store of the first stage and its permuted first
// stage.
#pragma once

#include "fft/fft_kernels.h"
#include "fft/fft_mixed_stages.h"

namespace vpk::VP_CLASS_NS::mixed::four
{
// Internal linkage: class 3 stamps this body in an object built for class 2, which may leave no weak
// symbol of another class behind.
namespace
{
using C = Cx<V4f>;

// The first stage's four output groups, one per lane of y0..y3, stored in the split layout at the
// groups' positions (float offset 8·group).
template <bool Inverse>
[[gnu::always_inline]] inline void firstStore(C u0, C u1, C u2, C u3, float* y, const int64_t* group)
{
    C y0, y1, y2, y3;
    dft4<Inverse>(u0, u1, u2, u3, y0, y1, y2, y3);
    // Lane l of y0..y3 goes to group l: lanes are paired by one interleave and the pairs stored as 8-byte
    // halves, which spares the second half of a full transposition's shuffles.
    auto put = [&](V4f a, V4f b, V4f c, V4f d, int part)
    {
        const V4f ab01 = interleaveLo(a, b), cd01 = interleaveLo(c, d);
        const V4f ab23 = interleaveHi(a, b), cd23 = interleaveHi(c, d);
        float* g[4];
        for (int l = 0; l < 4; ++l)
            g[l] = y + 8 * group[l] + part;
        ab01.storeLow64(g[0]);
        cd01.storeLow64(g[0] + 2);
        ab01.storeHigh64(g[1]);
        cd01.storeHigh64(g[1] + 2);
        ab23.storeLow64(g[2]);
        cd23.storeLow64(g[2] + 2);
        ab23.storeHigh64(g[3]);
        cd23.storeHigh64(g[3] + 2);
    };
    put(y0.r, y1.r, y2.r, y3.r, 0);
    put(y0.i, y1.i, y2.i, y3.i, 4);
}

// (real parts, imaginary parts) of the four interleaved values in a, b. This and loadDeinterleaved are
// always inlined like firstStore: the first stages then compile to the one form whose operand order decides
// which NaN payload wins where two meet.
[[gnu::always_inline]] inline C deinterleave(V4f a, V4f b)
{
    return {evenLanes(a, b), oddLanes(a, b)};
}

// Four interleaved values at any float address as (4 real parts, 4 imaginary parts).
[[gnu::always_inline]] inline C loadDeinterleaved(const float* p)
{
    const V4f a = V4f::loadu(p), b = V4f::loadu(p + 4);
    return deinterleave(a, b);
}

// First stage with the bit reversal folded in. Group m (positions 4m..4m+3) is the 4-point DFT of
// x[rev(m) + q·N/4], q = 0..3, rev over n - 2 bits. Group 2j's base b = e[4j] (in complex values) is
// even and below N/8; groups 2j + 1, 2j + N/8 and 2j + N/8 + 1 read b + N/8, b + 1 and b + N/8 + 1, so the
// adjacent pairs at b + c·N/8 (c = 0..7) feed four groups.
// The inputs of step j of the pairwise first stage (two adjacent values a load): u[q] lanes (c = 2q, b), (2q,
// b + 1), (2q + 1, b), (2q + 1, b + 1) of the pairs at b + c·N/8.
[[gnu::always_inline]] inline void pairInputs(const float* src, int64_t eighth, const int32_t* index,
                                              int64_t j, C* u)
{
    const float* p = src + 2 * int64_t{index[4 * j]};
    for (int q = 0; q < 4; ++q)
    {
        const V4f a = V4f::loadu(p + 2 * (2 * q) * eighth);
        const V4f b = V4f::loadu(p + 2 * (2 * q + 1) * eighth);
        u[q] = deinterleave(a, b);
    }
}

template <bool Inverse> void firstStagePairs(const float* src, float* y, int64_t n, const int32_t* index)
{
    const int64_t eighth = n / 8;
    for (int64_t j = 0; j < n / 16; ++j)
    {
        C u[4];
        pairInputs(src, eighth, index, j, u);
        const int64_t group[4] = {2 * j, 2 * j + eighth, 2 * j + 1, 2 * j + 1 + eighth};
        firstStore<Inverse>(u[0], u[1], u[2], u[3], y, group);
    }
}

// The same from 1,024 points on with an aligned source: base b = 2·e[8j] is a multiple of 4 below N/8 and
// the four adjacent values at b + c·N/8 feed groups 2j + (c & 1) + rev2(lane)·N/16; one index entry in eight.
template <bool Inverse> void firstStageQuads(const float* src, float* y, int64_t n, const int32_t* index)
{
    const int64_t eighth = n / 8, sixteenth = n / 16;
    for (int64_t j = 0; j < n / 32; ++j)
    {
        const float* p = src + 4 * int64_t{index[8 * j]};
        for (int t = 0; t < 2; ++t)
        {
            const C u0 = loadDeinterleaved(p + 2 * (0 + t) * eighth);
            const C u1 = loadDeinterleaved(p + 2 * (2 + t) * eighth);
            const C u2 = loadDeinterleaved(p + 2 * (4 + t) * eighth);
            const C u3 = loadDeinterleaved(p + 2 * (6 + t) * eighth);
            const int64_t m = 2 * j + t;
            const int64_t group[4] = {m, m + 2 * sixteenth, m + sixteenth, m + 3 * sixteenth};
            firstStore<Inverse>(u0, u1, u2, u3, y, group);
        }
    }
}

// First stage on bit-reversed data: group m is the 4-point DFT of data[4m], data[4m + 2], data[4m + 1],
// data[4m + 3]. Four groups per step, read whole before they are overwritten (in place is safe).
template <bool Inverse> void firstStagePermuted(const float* data, float* y, int64_t n)
{
    for (int64_t m = 0; m < n / 4; m += 4)
    {
        const float* p = data + 8 * m;
        _mm_prefetch(reinterpret_cast<const char*>(p + 64), _MM_HINT_T0);
        C g[4];
        for (int k = 0; k < 4; ++k)
            g[k] = loadDeinterleaved(p + 8 * k);
        transpose(g[0].r, g[1].r, g[2].r, g[3].r); // now vector e holds element e of the four groups
        transpose(g[0].i, g[1].i, g[2].i, g[3].i);
        const int64_t group[4] = {m, m + 1, m + 2, m + 3};
        firstStore<Inverse>(g[0], g[2], g[1], g[3], y, group);
    }
}

// Every stage after the first; the last one writes out (interleaved or in the split layout), Scaled: times
// factor.
template <bool Inverse, Rot8 W = Rot8::ScaleFirst, bool Scaled = false>
void laterStages(float* y, float* out, int64_t n, const float* tw, bool interleaved, float factor = 1.0f)
{
    int32_t radix[16];
    const int stages = vpk::class4StagePlan(log2Of(n), radix);
    int64_t span = 4;
    for (int st = 0; st < stages; ++st)
    {
        const bool last = st == stages - 1;
        runStage<V4f, Inverse, W, SqrtHalf::Above, Scaled>(radix[st], last, interleaved, y, last ? out : y, 0,
                                                           n, span, tw, factor);
        tw += 2 * (radix[st] - 1) * span;
        span *= radix[st];
    }
}

// Natural-order input; the stages run in dst when it is a separate 16-byte aligned array, otherwise in
// work, and only the last stage writes dst (Scaled: times factor).
template <bool Inverse, Rot8 W = Rot8::ScaleFirst, bool Scaled = false>
void fused(const VpComplexF32* src, VpComplexF32* dst, int32_t n, const float* tw, const int32_t* index,
           void* work, float factor = 1.0f)
{
    const auto* s = reinterpret_cast<const float*>(src);
    auto* d = reinterpret_cast<float*>(dst);
    if (n == 8)
    {
        eightPointPairs<Inverse>(s, d);
        if constexpr (Scaled)
            for (int k = 0; k < 16; ++k)
                d[k] *= factor;
        return;
    }
    float* y = (src != dst && isAligned(d, 16)) ? d : static_cast<float*>(work);
    // The first stage runs as a sweep of its own: fused with the second, the two hold more values than
    // the registers and spill.
    if (n >= 1024 && isAligned(s, 16))
        firstStageQuads<Inverse>(s, y, n, index);
    else
        firstStagePairs<Inverse>(s, y, n, index);
    laterStages<Inverse, W, Scaled>(y, d, n, tw, true, factor);
}

// Bit-reversed input, transformed in place; naturalOrder 1 gives interleaved pairs, anything else the
// four-wide split layout.
template <bool Inverse, Rot8 W = Rot8::ScaleFirst>
void permuted(VpComplexF32* data, int32_t n, const float* tw, void* work, int32_t naturalOrder)
{
    auto* d = reinterpret_cast<float*>(data);
    float* y = isAligned(d, 16) ? d : static_cast<float*>(work);
    firstStagePermuted<Inverse>(d, y, n);
    laterStages<Inverse, W>(y, d, n, tw, naturalOrder == 1);
}
} // namespace
} // namespace vpk::VP_CLASS_NS::mixed::four

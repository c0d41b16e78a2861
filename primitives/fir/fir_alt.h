// Filtering of the two FIR kinds that keep no history: a single-rate filter whose source carries its own
// history, and a polyphase rational-rate filter (up by U, down by D) that starts every call at the same
// fine-grid positions. Both only read the state, so one state may serve several threads. Vector steps are
// 4 lanes wide, 8 in class 5 (`Lanes`); the order of additions is this file's own and the same on every
// call, so results differ between the widths only in the last bits.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>

#include "fir/fir_kernels.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS::fir::alt
{
template <int Lanes> struct VecOf
{
    using type = V4f;
};
#if defined(__AVX__)
template <> struct VecOf<8>
{
    using type = V8f;
};
#endif

inline float lanesSum(V4f v)
{
    float l[4];
    v.storeu(l);
    return (l[0] + l[2]) + (l[1] + l[3]);
}
#if defined(__AVX__)
inline float lanesSum(V8f v)
{
    return lanesSum(lowHalf(v) + highHalf(v));
}
#endif

// Outputs x[0..3] of taps t: a shared pass over the taps, one tap at a time until x + k is aligned to the
// vector, then W taps per step (four accumulators), then one at a time; each output is
// (head + vector lanes) + tail.
template <class Vec> inline void groupOfFour(const float* t, int32_t taps, const float* x, float* out)
{
    constexpr int32_t W = sizeof(Vec) / sizeof(float);
    float head[4] = {0.0f, 0.0f, 0.0f, 0.0f}, tail[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t k = 0;
    for (; k < taps && !isAligned(x + k, sizeof(Vec)); ++k)
        for (int j = 0; j < 4; ++j)
            head[j] = head[j] + t[k] * x[k + j];
    Vec acc[4] = {Vec::zero(), Vec::zero(), Vec::zero(), Vec::zero()};
    for (; k + W <= taps; k += W)
    {
        const Vec tv = Vec::loadu(t + k);
        acc[0] = acc[0] + tv * Vec::load(x + k);
        for (int j = 1; j < 4; ++j)
            acc[j] = acc[j] + tv * Vec::loadu(x + k + j);
    }
    for (; k < taps; ++k)
        for (int j = 0; j < 4; ++j)
            tail[j] = tail[j] + t[k] * x[k + j];
    for (int j = 0; j < 4; ++j)
        out[j] = (head[j] + lanesSum(acc[j])) + tail[j];
}

// One output: as above, aligning the taps instead of the source.
template <class Vec> inline float single(const float* t, int32_t taps, const float* x)
{
    constexpr int32_t W = sizeof(Vec) / sizeof(float);
    float head = 0.0f, tail = 0.0f;
    int32_t k = 0;
    for (; k < taps && !isAligned(t + k, sizeof(Vec)); ++k)
        head = head + t[k] * x[k];
    Vec acc = Vec::zero();
    for (; k + W <= taps; k += W)
        acc = acc + Vec::load(t + k) * Vec::loadu(x + k);
    for (; k < taps; ++k)
        tail = tail + t[k] * x[k];
    return (head + lanesSum(acc)) + tail;
}

// dst[i] = sum over k < T of t[k] src[i + k]; src holds n + T - 1 samples, the first T - 1 the history.
template <int Lanes> inline void filterAlt(const VpFirState* st, const float* src, float* dst, int32_t n)
{
    using Vec = typename VecOf<Lanes>::type;
    const float* t = st->taps_reversed;
    const int32_t taps = st->taps_len;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4)
        groupOfFour<Vec>(t, taps, src + i, dst + i);
    for (; i < n; ++i)
        dst[i] = single<Vec>(t, taps, src + i);
}

// Sum over m < h of t[m U] x[m]: one term at a time until x + m is aligned to the vector, then 2W terms
// per step (taps gathered with stride U, two accumulators), then one at a time.
template <class Vec> inline float phaseDot(const float* t, int32_t stride, const float* x, int32_t h)
{
    constexpr int32_t W = sizeof(Vec) / sizeof(float);
    float head = 0.0f, tail = 0.0f;
    int32_t m = 0;
    for (; m < h && !isAligned(x + m, sizeof(Vec)); ++m)
        head = head + t[static_cast<int64_t>(m) * stride] * x[m];
    Vec acc0 = Vec::zero(), acc1 = Vec::zero();
    alignas(32) float gathered[2 * W];
    for (; m + 2 * W <= h; m += 2 * W)
    {
        const float* tm = t + static_cast<int64_t>(m) * stride;
        for (int32_t l = 0; l < 2 * W; ++l)
            gathered[l] = tm[static_cast<int64_t>(l) * stride];
        acc0 = acc0 + Vec::load(gathered) * Vec::load(x + m);
        acc1 = acc1 + Vec::load(gathered + W) * Vec::load(x + m + W);
    }
    for (; m < h; ++m)
        tail = tail + t[static_cast<int64_t>(m) * stride] * x[m];
    return (head + lanesSum(acc0 + acc1)) + tail;
}

// Output i sits at fine-grid position Q0 + i D; the source cursor moves to the first sample at or after
// it, whose distance f (0 <= f < U) picks the phase: taps f, f + U, ... meet the samples from the cursor on.
template <int Lanes>
inline void filterMultiRateAlt(const VpFirState* st, const float* src, float* dst, int32_t n)
{
    using Vec = typename VecOf<Lanes>::type;
    const float* t = st->taps_reversed;
    const int64_t taps = st->taps_len, up = st->mr_up_factor, down = st->mr_down_factor;
    const int64_t q = taps / up, r = taps % up;
    const int64_t total = static_cast<int64_t>(n) * up * down;
    const int64_t outStart = st->mr_output_start;
    if (outStart >= total)
        return;
    const int64_t count = (total - outStart + down - 1) / down;
    int64_t j = 0, pos = st->mr_input_start;
    for (int64_t i = 0; i < count; ++i)
    {
        const int64_t at = outStart + i * down;
        if (pos < at)
        {
            const int64_t a = (at - pos + up - 1) / up;
            j += a;
            pos += a * up;
        }
        const int64_t f = pos - at;
        const int64_t h = f < r ? q + 1 : q;
        dst[i] = phaseDot<Vec>(t + f, static_cast<int32_t>(up), src + j, static_cast<int32_t>(h));
    }
}
} // namespace vpk::VP_CLASS_NS::fir::alt

// The cascade kinds: second-order sections in transposed direct form II (float32 and float64) and in
// direct form I (float32). Loading, the one-sample steps, the per-section block scheme and the
// direct-form-I section. A section's block kernels are the order-2 block kernels of iir_blocks.h, so a
// section filters with the same groupings as an order-2 state.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>

#include "iir/iir_blocks.h"
#include "iir/iir_quad.h"
#include "iir/iir_state.h"

namespace vpk::VP_CLASS_NS::iir
{
// Internal linkage: nothing here becomes a symbol another class's object could resolve to.
namespace
{
enum : int32_t
{
    kSectionTaps = 5,   // b0, b1, b2, a1, a2 (normalised)
    kSectionInput = 6,  // the caller's b0, b1, b2, a0, a1, a2
    kSectionTable = 20, // the order-2 look-ahead table of one section
};

// Per-section record of the one-sample steps: float32 b0, b1, b2, 0, -a1, -a2, 0, 0 (one vector gives y and
// the delay updates' first parts); float64 b0, b0, b1, b2, -a1, -a2 (one pair gives y in both lanes).
template <typename T> constexpr int32_t kRecordLen = sizeof(T) == 4 ? 8 : 6;
template <typename T> constexpr int32_t kRecordP1 = 4;

// Section table of negated denominator taps p1, p2, rows (y[t-1]), (y[t-2]), then the weights of w[k],
// w[k+1], w[k+2]. classFiveA2 picks the grouping of A2 that class 5 uses for float32.
template <typename T> inline void buildSectionTable(T p1, T p2, T* t, bool classFiveA2)
{
    const T A0 = p1;
    const T A1 = p1 * p1 + p2;
    const T A2 = classFiveA2 ? p1 * A1 + p2 * p1 : (A1 + p2) * p1;
    const T A3 = A1 * p2 + p1 * A2;
    const T B0 = p2;
    const T B1 = p1 * p2;
    const T B2 = p2 * p2 + p1 * B1;
    const T B3 = p2 * B1 + B2 * p1;
    const T v[kSectionTable] = {A0, A1, A2,   A3,   B0, B1, B2,   B3,   T(1), p1,
                                A1, A2, T(0), T(1), p1, A1, T(0), T(0), T(1), p1};
    for (int32_t i = 0; i < kSectionTable; ++i)
        t[i] = v[i];
}

// Transposed kinds. Each section is tested (a0 and b0 not zero; a NaN passes) and its normalised taps
// written before the next is looked at, so a failure leaves the earlier sections replaced; the splats,
// records and tables are written only once every section has passed.
template <typename T> inline VpStatus loadTapsBiquad(const T* in, VpIirState* state, bool classFiveA2)
{
    const int32_t sections = state->section_count;
    T* taps = static_cast<T*>(state->taps);
    for (int32_t s = 0; s < sections; ++s)
    {
        const T* c = in + kSectionInput * s;
        const T a0 = loadAny(c + 3);
        if (a0 == T(0))
            return VP_ERR_DIV_BY_ZERO;
        const T b0 = loadAny(c);
        if (b0 == T(0))
            return VP_ERR_DIV_BY_ZERO;
        const T r = T(1) / a0;
        T* t = taps + kSectionTaps * s;
        t[0] = b0 * r;
        t[1] = loadAny(c + 1) * r;
        t[2] = loadAny(c + 2) * r;
        t[3] = loadAny(c + 4) * r;
        t[4] = loadAny(c + 5) * r;
    }
    constexpr int32_t L = Quad<T>::kSplatLanes;
    T* splats = static_cast<T*>(state->numerator_splats);
    T* tables = static_cast<T*>(state->recursion_table);
    T* records = static_cast<T*>(state->section_coeffs);
    for (int32_t s = 0; s < sections; ++s)
    {
        const T* c = in + kSectionInput * s;
        const T r = T(1) / loadAny(c + 3);
        const T b[3] = {loadAny(c) * r, loadAny(c + 1) * r, loadAny(c + 2) * r};
        const T p1 = (T(0) - r) * loadAny(c + 4);
        const T p2 = (T(0) - r) * loadAny(c + 5);
        T* sp = splats + 3 * L * s;
        for (int32_t j = 0; j < 3; ++j)
            for (int32_t l = 0; l < L; ++l)
                sp[L * j + l] = b[j];
        T* rec = records + kRecordLen<T> * s;
        if constexpr (sizeof(T) == 4)
        {
            const T v[8] = {b[0], b[1], b[2], T(0), p1, p2, T(0), T(0)};
            for (int32_t i = 0; i < 8; ++i)
                rec[i] = v[i];
        }
        else
        {
            const T v[6] = {b[0], b[0], b[1], b[2], p1, p2};
            for (int32_t i = 0; i < 6; ++i)
                rec[i] = v[i];
        }
        buildSectionTable<T>(p1, p2, tables + kSectionTable * s, classFiveA2);
    }
    return VP_OK;
}

// Direct form I: a0 of exactly 1 keeps the taps bit for bit; b0 = 0 is a valid section here.
inline VpStatus loadTapsDf1(const float* in, VpIirState* state)
{
    const int32_t sections = state->section_count;
    float* taps = static_cast<float*>(state->taps);
    for (int32_t s = 0; s < sections; ++s)
    {
        const float* c = in + kSectionInput * s;
        float* t = taps + kSectionTaps * s;
        const float a0 = loadAny(c + 3);
        const float v[5] = {loadAny(c), loadAny(c + 1), loadAny(c + 2), loadAny(c + 4), loadAny(c + 5)};
        if (a0 == 1.0f)
        {
            for (int32_t i = 0; i < 5; ++i)
                t[i] = v[i];
            continue;
        }
        if (a0 == 0.0f)
            return VP_ERR_DIV_BY_ZERO;
        const float r = 1.0f / a0;
        for (int32_t i = 0; i < 5; ++i)
            t[i] = v[i] * r;
    }
    return VP_OK;
}

// One sample through the sections from their records (classes 0-4): y = b0 x + d0, then from the old d1
// d0 = (b1 x + d1) + p1 y (float32) or b1 x + (p1 y + d1) (float64), d1 = b2 x + p2 y. A count below one
// still runs one section.
template <typename T> inline T biquadStepRecords(T x, VpIirState* state, int32_t sections)
{
    const T* rec = static_cast<const T*>(state->section_coeffs);
    T* d = static_cast<T*>(state->delay_line);
    const int32_t o = sizeof(T) == 4 ? 0 : 1; // float64 records repeat b0
    int32_t s = 0;
    do
    {
        const T b0 = rec[o], b1 = rec[o + 1], b2 = rec[o + 2], p1 = rec[4], p2 = rec[5];
        const T y = b0 * x + d[0];
        if constexpr (sizeof(T) == 4)
            d[0] = (b1 * x + d[1]) + p1 * y;
        else
            d[0] = b1 * x + (p1 * y + d[1]);
        d[1] = b2 * x + p2 * y;
        x = y;
        rec += kRecordLen<T>;
        d += 2;
    } while (++s < sections);
    return x;
}

// One sample through the sections from the normalised taps (class 5), order / 2 sections; none gives x.
template <typename T> inline T biquadStepTaps(T x, VpIirState* state)
{
    const T* t = static_cast<const T*>(state->taps);
    T* d = static_cast<T*>(state->delay_line);
    for (int32_t i = 0; i < state->order; i += 2, t += kSectionTaps, d += 2)
    {
        const T y = t[0] * x + d[0];
        d[0] = (t[1] * x + d[1]) - t[3] * y;
        d[1] = t[2] * x - t[4] * y;
        x = y;
    }
    return x;
}

// The first two outputs of section s of a block from its stored d0, d1; both inputs are read before
// either output is written (the block may be filtered in place).
template <typename T> inline void biquadHead(const T* x, T* y, int32_t s, const VpIirState* state)
{
    const T* t = static_cast<const T*>(state->taps) + kSectionTaps * s;
    const T* d = static_cast<const T*>(state->delay_line) + 2 * s;
    const T x0 = loadAny(x), x1 = loadAny(x + 1);
    const T y0 = t[0] * x0 + d[0];
    const T y1 = ((t[1] * x0 + t[0] * x1) + d[1]) - t[3] * y0;
    storeAny(y, y0);
    storeAny(y + 1, y1);
}

// One section over a block longer than two samples: numerator, head, the delay values' numerator half
// from the input tail, four outputs per pass, then their recursive half from the output tail.
template <typename T, typename Head>
inline void biquadSectionBlock(const T* x, T* y, int32_t n, int32_t s, VpIirState* state, Head head)
{
    constexpr int32_t L = Quad<T>::kSplatLanes;
    const T* t = static_cast<const T*>(state->taps) + kSectionTaps * s;
    const T* rec = static_cast<const T*>(state->section_coeffs) + kRecordLen<T> * s;
    T* d = static_cast<T*>(state->delay_line) + 2 * s;
    T* w = static_cast<T*>(state->work);
    numeratorBlock<T>(x, w, n - 2, static_cast<const T*>(state->numerator_splats) + 3 * L * s, 2);
    head(x, y, s, state);
    const T xm2 = loadAny(x + n - 2), xm1 = loadAny(x + n - 1);
    d[0] = t[2] * xm2 + t[1] * xm1;
    d[1] = t[2] * xm1;
    recursiveBlock<T>(w, y, n - 2, static_cast<const T*>(state->recursion_table) + kSectionTable * s, 2);
    const T c0 = rec[kRecordP1<T>], c1 = rec[kRecordP1<T> + 1];
    const T ym2 = loadAny(y + n - 2), ym1 = loadAny(y + n - 1);
    d[0] = (c1 * ym2 + c0 * ym1) + d[0];
    d[1] = c1 * ym1 + d[1];
}

// One block (n <= 1024) of a transposed cascade: up to 4S samples every sample through the step, longer
// blocks section after section, the first from the source and every later one in place on the destination.
template <typename T, typename Step, typename Head>
inline void biquadBlock(const T* x, T* y, int32_t n, VpIirState* state, Step step, Head head)
{
    const int32_t sections = state->section_count;
    if (n <= 4 * sections)
    {
        for (int32_t i = 0; i < n; ++i)
            storeAny(y + i, step(loadAny(x + i), state));
        return;
    }
    for (int32_t s = 0; s < sections; ++s)
        biquadSectionBlock<T>(s == 0 ? x : y, y, n, s, state, head);
}

template <typename T, typename Block> inline void inBlocks(const T* x, T* y, int32_t len, Block block)
{
    for (int32_t done = 0; done < len;)
    {
        const int32_t count = len - done < kIirBlockLen ? len - done : int32_t(kIirBlockLen);
        block(x + done, y + done, count);
        done += count;
    }
}

// Direct-form-I section over n samples; the state record holds x[n-2], x[n-1], y[n-2], y[n-1] across calls
// and lives in locals meanwhile. Classes 0-4 start the sum with the b1 term and add b0 x last; class 5
// starts with b0 x. Each input is read before its output is written.
template <bool kB0First>
inline void df1Section(const float* src, float* dst, int32_t n, const float* c, float* st)
{
    const float b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
    float x2 = st[0], x1 = st[1], y2 = st[2], y1 = st[3];
    for (int32_t i = 0; i < n; ++i)
    {
        const float x = loadAny(src + i);
        float y;
        if constexpr (kB0First)
            y = (((b0 * x + b1 * x1) + b2 * x2) - a1 * y1) - a2 * y2;
        else
            y = (((b1 * x1 + b2 * x2) - a1 * y1) - a2 * y2) + b0 * x;
        storeAny(dst + i, y);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }
    st[0] = x2;
    st[1] = x1;
    st[2] = y2;
    st[3] = y1;
}
} // namespace
} // namespace vpk::VP_CLASS_NS::iir

// FIR kernels for complex float32 samples, written once and compiled per processor class with the same
// 4-lane SSE operations in every class, so all class copies give the same bits. No filter operation runs
// them yet: a direct-form convolution over tap records and a multi-rate block over tap rows.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>

#include "simd/vec.h"
#include "vp.h"

namespace vpk::VP_CLASS_NS::fir::cplx
{
// One output alone, in the lane order of the vector form: (re, im) of the sum over the taps, oldest sample
// (last record) first. `window` points at the first sample of the output's window.
inline void directOne(const float* records, const float* window, float* out, int32_t taps)
{
    float re = 0.0f, im = 0.0f;
    for (int32_t j = taps - 1, i = 0; j >= 0; --j, ++i)
    {
        const float* r = records + 8 * j;
        const float xr = window[2 * i], xi = window[2 * i + 1];
        re = re + (r[0] * xr + r[4] * xi);
        im = im + (r[1] * xi + r[5] * xr);
    }
    out[0] = re;
    out[1] = im;
}

// Outputs n.. in passes of V vectors (2V outputs) while whole passes fit; returns the first output left.
// Each lane adds its products oldest sample first, so the pass width never changes a result.
template <int V, bool Aligned>
inline int32_t directPasses(const float* records, const float* src, float* dst, int32_t n, int32_t count,
                            int32_t taps)
{
    for (; n + 2 * V <= count; n += 2 * V)
    {
        V4f acc[V];
        for (int v = 0; v < V; ++v)
            acc[v] = V4f::zero();
        const float* window = src + 2 * n;
        for (int32_t j = taps - 1, i = 0; j >= 0; --j, ++i)
        {
            const V4f re = V4f::load(records + 8 * j), im = V4f::load(records + 8 * j + 4);
            for (int v = 0; v < V; ++v)
            {
                const V4f x = V4f::loadu(window + 2 * i + 4 * v);
                const V4f swapped = permute<1, 0, 3, 2>(x); // (x0.im, x0.re, x1.im, x1.re)
                acc[v] = acc[v] + (re * x + im * swapped);
            }
        }
        for (int v = 0; v < V; ++v)
        {
            if constexpr (Aligned)
                acc[v].store(dst + 2 * n + 4 * v);
            else
                acc[v].storeu(dst + 2 * n + 4 * v);
        }
    }
    return n;
}

template <bool Aligned>
inline int32_t directAll(const float* records, const float* src, float* dst, int32_t n, int32_t count,
                         int32_t taps)
{
    // Short filters leave the loads and multiplies idle on a single chain: more outputs per pass.
    if (taps <= 2)
        n = directPasses<4, Aligned>(records, src, dst, n, count, taps);
    else if (taps <= 4)
        n = directPasses<2, Aligned>(records, src, dst, n, count, taps);
    return directPasses<1, Aligned>(records, src, dst, n, count, taps);
}

// y[n] = sum over j of h_j x[n + T - 1 - j]. Record j holds h_j.re four times, then -h_j.im, h_j.im twice:
// the first half times two interleaved samples plus the second half times the same samples with re and im
// swapped is the pair of complex products. Two outputs per vector (eight per pass for one or two taps,
// four for three or four); a destination 8 bytes past a 16-byte boundary gets its first output alone, so
// the rest is stored aligned, and an odd last output is computed alone too.
inline void direct(const float* records, const float* src, float* dst, int32_t count, int32_t taps)
{
    if (count <= 0)
        return;
    int32_t n = 0;
    const uintptr_t d = addressOf(dst);
    if ((d & 15u) == 8u)
    {
        directOne(records, src, dst, taps);
        n = 1;
    }
    n = (d & 7u) == 0 ? directAll<true>(records, src, dst, n, count, taps)
                      : directAll<false>(records, src, dst, n, count, taps);
    if (n < count)
        directOne(records, src + 2 * n, dst + 2 * n, taps);
}

// Dot products of one window of b complex samples (2b floats) with the real and the imaginary row of a
// slot: eight complex taps per step on four independent sums while eight remain, then two taps per vector
// step, a last single tap for odd b.
inline void rowDot(const float* realRow, const float* imagRow, const float* window, int32_t b, float* out)
{
    V4f accR = V4f::zero(), accI = V4f::zero();
    int32_t t = 0;
    if (b >= 8)
    {
        V4f r[4] = {accR, accR, accR, accR}, i[4] = {accI, accI, accI, accI};
        for (; t + 8 <= b; t += 8)
            for (int q = 0; q < 4; ++q)
            {
                const V4f x = V4f::loadu(window + 2 * t + 4 * q);
                r[q] = r[q] + x * V4f::load(realRow + 2 * t + 4 * q);
                i[q] = i[q] + x * V4f::load(imagRow + 2 * t + 4 * q);
            }
        accR = (r[0] + r[1]) + (r[2] + r[3]);
        accI = (i[0] + i[1]) + (i[2] + i[3]);
    }
    for (; t + 2 <= b; t += 2)
    {
        const V4f x = V4f::loadu(window + 2 * t);
        accR = accR + x * V4f::load(realRow + 2 * t);
        accI = accI + x * V4f::load(imagRow + 2 * t);
    }
    float r[4], i[4];
    accR.storeu(r);
    accI.storeu(i);
    float re = (r[0] + r[1]) + (r[2] + r[3]);
    float im = (i[0] + i[1]) + (i[2] + i[3]);
    if (t < b)
    {
        const float xr = window[2 * t], xi = window[2 * t + 1];
        re = re + (xr * realRow[2 * t] + xi * realRow[2 * t + 1]);
        im = im + (xr * imagRow[2 * t] + xi * imagRow[2 * t + 1]);
    }
    out[0] = re;
    out[1] = im;
}

// Multi-rate block: count outputs from windows placed by the byte offsets of `table`, slots of 2s floats,
// the imaginary rows 4a slots after the real ones. a = 1: window k at t[0] + k t[1] bytes past sample
// `start`, slot 0; returns start + count t[1] / 8. a >= 2: the position advances by t[k mod 4a] before
// output k (slot k mod 4a) and by t[4a] after each period; returns the last position as a sample index.
inline int64_t multiRate(const float* areas, const float* base, float* dst, int32_t count,
                         const int32_t* table, int32_t a, int32_t start, int32_t b, int32_t s)
{
    if (count <= 0)
        return start;
    const int64_t slotFloats = 2 * static_cast<int64_t>(s);
    const float* const imag = areas + 8 * static_cast<int64_t>(s) * (a < 1 ? 1 : a);
    const char* const origin = reinterpret_cast<const char*>(base);
    if (a <= 1)
    {
        const int64_t first = 8 * static_cast<int64_t>(start) + table[0];
        for (int32_t k = 0; k < count; ++k)
        {
            const auto* window =
                reinterpret_cast<const float*>(origin + first + static_cast<int64_t>(k) * table[1]);
            rowDot(areas, imag, window, b, dst + 2 * static_cast<int64_t>(k));
        }
        return start + static_cast<int64_t>(count) * table[1] / 8;
    }
    const int32_t period = 4 * a;
    int64_t pos = 8 * static_cast<int64_t>(start);
    int32_t slot = 0;
    for (int32_t k = 0; k < count; ++k)
    {
        pos += table[slot];
        const auto* window = reinterpret_cast<const float*>(origin + pos);
        rowDot(areas + slot * slotFloats, imag + slot * slotFloats, window, b,
               dst + 2 * static_cast<int64_t>(k));
        if (++slot == period)
        {
            pos += table[period];
            slot = 0;
        }
    }
    return pos / 8;
}
} // namespace vpk::VP_CLASS_NS::fir::cplx

// Real-spectrum recombination of every class: the half-length complex spectrum Z of the samples read as
// pairs becomes the real spectrum X (forward), and X becomes the values whose inverse complex transform
// gives the samples (inverse). Each step takes V front bins and their V mirrors (V = 4 on four-lane
// classes, 8 on class 5), so the pairs (k, M - k) that depend on each other are done together and in-place
// use is safe. Lanes hold the front bins in the order k+2, k+1, k+4, k+3, ... (the table's order), the
// mirrors in the matching order. The table stores each step's entries as (re, im) pairs or as blocks (V
// real parts, then V imaginary parts), as the class's table builder lays them out. Stamped by
// fft_recombine_class.inc.
#pragma once

#include <cstdint>

#include "fft/fft_codelets.h"

namespace vpk::VP_CLASS_NS::recombine
{
enum class Table
{
    Pairs,  // (re, im) pairs
    Blocks, // V real parts, then V imaginary parts
};

namespace
{
template <class Vec> struct Bins
{
    Vec re, im;
};

// Four-lane classes: four bins per step.
inline Bins<V4f> loadFront(const float* p, V4f)
{
    const V4f a = V4f::loadu(p), b = V4f::loadu(p + 4);
    return {shuffle<2, 0, 2, 0>(a, b), shuffle<3, 1, 3, 1>(a, b)};
}
// Each interleaved pair of bins is stored as two 8-byte halves in swapped places: cheaper than swapping
// them in the register first.
inline void storeFront(float* p, Bins<V4f> x)
{
    const V4f lo = interleaveLo(x.re, x.im), hi = interleaveHi(x.re, x.im);
    lo.storeHigh64(p);
    lo.storeLow64(p + 2);
    hi.storeHigh64(p + 4);
    hi.storeLow64(p + 6);
}
// Mirrors M-k-1 .. M-k-4 in lane order M-k-2, M-k-1, M-k-4, M-k-3; p points at bin M-k-4.
inline Bins<V4f> loadMirror(const float* p, V4f)
{
    const V4f a = V4f::loadu(p + 4), b = V4f::loadu(p);
    return {evenLanes(a, b), oddLanes(a, b)};
}
inline void storeMirror(float* p, Bins<V4f> x)
{
    interleaveLo(x.re, x.im).storeu(p + 4);
    interleaveHi(x.re, x.im).storeu(p);
}
// Table entries of one step as (re, im) lanes in table order.
inline void loadTable(const float* p, V4f& re, V4f& im)
{
    const V4f a = V4f::loadu(p), b = V4f::loadu(p + 4);
    re = evenLanes(a, b);
    im = oddLanes(a, b);
}

#if defined(__AVX__)
// Class 5: eight bins per step; lanes k+2, k+1, k+6, k+5 | k+4, k+3, k+8, k+7 (the 128-bit halves of the
// shuffles), matched by the same shuffle of the table.
inline Bins<V8f> loadFront(const float* p, V8f)
{
    const V8f a = V8f::loadu(p), b = V8f::loadu(p + 8);
    return {shuffle<2, 0, 2, 0>(a, b), shuffle<3, 1, 3, 1>(a, b)};
}
inline void storeFront(float* p, Bins<V8f> x)
{
    const V8f lo = interleaveLo(x.re, x.im), hi = interleaveHi(x.re, x.im);
    shuffle<2, 3, 0, 1>(lo, lo).storeu(p);
    shuffle<2, 3, 0, 1>(hi, hi).storeu(p + 8);
}
// Mirrors M-k-1 .. M-k-8 in lane order M-k-2, M-k-1, M-k-6, M-k-5 | M-k-4, M-k-3, M-k-8, M-k-7; p points
// at bin M-k-8.
inline Bins<V8f> loadMirror(const float* p, V8f)
{
    const V8f cs = swapHalves(V8f::loadu(p)), ds = swapHalves(V8f::loadu(p + 8));
    return {evenLanes(ds, cs), oddLanes(ds, cs)};
}
inline void storeMirror(float* p, Bins<V8f> x)
{
    const V8f lo = interleaveLo(x.re, x.im), hi = interleaveHi(x.re, x.im);
    swapHalves(hi).storeu(p);
    swapHalves(lo).storeu(p + 8);
}
inline void loadTable(const float* p, V8f& re, V8f& im)
{
    const V8f a = V8f::loadu(p), b = V8f::loadu(p + 8);
    re = evenLanes(a, b);
    im = oddLanes(a, b);
}
#endif

// Twiddles of step g: the one-level table directly, the two-level one as coarse × fine.
template <class Vec, Table T> struct TwiddleSource
{
    static constexpr int L = kLanes<Vec>;
    static constexpr int kStepsPerChunk = 1024 / L;
    const float* table;
    bool twoLevel;

    static void load(const float* p, Vec& re, Vec& im)
    {
        if constexpr (T == Table::Blocks)
        {
            re = Vec::load(p);
            im = Vec::load(p + L);
        }
        else
            loadTable(p, re, im);
    }

    void get(int32_t g, Vec& t0, Vec& t1) const
    {
        if (!twoLevel)
        {
            load(table + 2 * L * g, t0, t1);
            return;
        }
        Vec f0, f1;
        load(table + 2 * L * (g % kStepsPerChunk), f0, f1);
        const float* coarse = table + 2048 + 2 * (g / kStepsPerChunk);
        const Vec c0 = Vec::broadcast(coarse[0]), c1 = Vec::broadcast(coarse[1]);
        t0 = c0 * f0 - c1 * f1;
        t1 = c0 * f1 + c1 * f0;
    }
};

// m: complex values M = N/2 (at least 16); twoLevel: the table has the two-level form.
template <class Vec, Table T> void forwardPost(float* data, int32_t m, const float* table, bool twoLevel)
{
    constexpr int L = kLanes<Vec>;
    const TwiddleSource<Vec, T> tw{table, twoLevel};
    const Vec half = Vec::broadcast(0.5f);
    for (int32_t g = 0; g < m / (2 * L); ++g)
    {
        const int32_t k = L * g;
        float* front = data + 2 * (k + 1);
        float* mirror = data + 2 * (m - k - L);
        const Bins<Vec> f = loadFront(front, Vec{}), r = loadMirror(mirror, Vec{});
        Vec t0, t1;
        tw.get(g, t0, t1);
        Bins<Vec> xf, xm;
        if (!twoLevel)
        {
            // The table holds i·0.5·(1 - i·W^k), so the halving is already in it.
            const Vec a = f.re, b = f.im, c = r.re, d = r.im;
            const Vec bd = b + d, ac = a - c;
            const Vec p = bd * t0 + ac * t1;
            const Vec q = bd * t1 - ac * t0;
            xf = {c + p, q - d};
            xm = {a - p, q - b};
        }
        else
        {
            const Vec a = f.re * half, b = f.im * half, c = r.re * half, d = r.im * half;
            const Vec er = a + c, ei = b - d, p = a - c, q = b + d;
            const Vec s = q * t0 + p * t1, i = q * t1 - p * t0;
            xf = {er + s, i + ei};
            xm = {er - s, i - ei};
        }
        storeFront(front, xf);
        storeMirror(mirror, xm);
    }
    clearUpper();
}

template <class Vec, Table T, class Order>
void inversePre(const float* src, float* dst, int32_t m, const float* table, bool twoLevel)
{
    constexpr int L = kLanes<Vec>;
    const TwiddleSource<Vec, T> tw{table, twoLevel};
    for (int32_t g = 0; g < m / (2 * L); ++g)
    {
        const int32_t k = L * g;
        const Bins<Vec> f = loadFront(src + 2 * (k + 1), Vec{}), r = loadMirror(src + 2 * (m - k - L), Vec{});
        Vec t0, t1;
        tw.get(g, t0, t1);
        const Vec a = f.re, b = f.im, c = r.re, d = r.im;
        const Vec ac = a - c, bd = b + d, sum = a + c, dif = b - d;
        const Vec p = ac * t1 - bd * t0;
        const Vec q = Order::add(ac * t0, bd * t1);
        storeFront(dst + 2 * (k + 1), {sum + p, q + dif});
        storeMirror(dst + 2 * (m - k - L), {sum - p, q - dif});
    }
    clearUpper();
}
} // namespace
} // namespace vpk::VP_CLASS_NS::recombine

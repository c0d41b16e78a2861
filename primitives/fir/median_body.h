// Median filter with replicated edges, written once and compiled per processor class: branch-free min/max
// networks for the windows 3, 5, 7 and 9 (four outputs per step in 16-byte vectors, in place), and a
// sliding sorted window for longer ones.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>
#include <utility>

#include "simd/vec.h"
#include "vp.h"

namespace vpk::VP_CLASS_NS::median
{
// Scalar min and max with the operand order of minps/maxps (the second operand wins on a NaN or a tie),
// so the scalar head and tail compute what the vector lanes compute.
inline float min(float a, float b)
{
    return a < b ? a : b;
}
inline float max(float a, float b)
{
    return a > b ? a : b;
}
using vpk::VP_CLASS_NS::max;
using vpk::VP_CLASS_NS::min;

template <typename T> inline T med3(T p, T q, T r)
{
    return min(max(p, q), max(min(p, q), r));
}

// Networks on the window w[0..b-1] (any order within the window gives the same median for ordered values).
template <typename T> inline T net3(const T* w)
{
    return med3(w[0], w[1], w[2]);
}

template <typename T> inline T net5(const T* w)
{
    const T g = max(min(w[0], w[1]), min(w[2], w[3]));
    const T l = min(max(w[0], w[1]), max(w[2], w[3]));
    return med3(g, w[4], l);
}

// Three pairs and a seventh sample: the median of seven is the median of the seventh sample, the larger
// of (second largest pair minimum, smallest pair maximum) and the smaller of (largest pair minimum,
// second smallest pair maximum). The second largest and second smallest of three are their medians.
template <typename T> inline T net7(const T* w)
{
    const T lo0 = min(w[0], w[1]), hi0 = max(w[0], w[1]);
    const T lo1 = min(w[2], w[3]), hi1 = max(w[2], w[3]);
    const T lo2 = min(w[4], w[5]), hi2 = max(w[4], w[5]);
    const T p = max(max(lo0, lo1), lo2), q = med3(lo0, lo1, lo2);
    const T r = min(min(hi0, hi1), hi2), s = med3(hi0, hi1, hi2);
    return med3(w[6], max(q, r), min(p, s));
}

template <typename T> inline void sort3(T& lo, T& mid, T& hi, T a, T b, T c)
{
    const T l = min(a, b), h = max(a, b);
    lo = min(l, c);
    hi = max(h, c);
    mid = med3(a, b, c);
}

template <typename T> inline T net9(const T* w)
{
    T l0, m0, h0, l1, m1, h1, l2, m2, h2;
    sort3(l0, m0, h0, w[0], w[1], w[2]);
    sort3(l1, m1, h1, w[3], w[4], w[5]);
    sort3(l2, m2, h2, w[6], w[7], w[8]);
    return med3(max(max(l0, l1), l2), min(min(h0, h1), h2), med3(m0, m1, m2));
}

template <int B, typename T> inline T network(const T* w)
{
    if constexpr (B == 3)
        return net3(w);
    else if constexpr (B == 5)
        return net5(w);
    else if constexpr (B == 7)
        return net7(w);
    else
        return net9(w);
}

// Unfiltered samples base .. base+count-1 kept aside while the array is overwritten; indices outside the
// array read the nearest end sample.
struct Saved
{
    float v[16];
    int32_t base, count, n;
    float first, last;
    float at(int32_t i) const
    {
        if (i <= 0)
            return first;
        if (i >= n - 1)
            return last;
        return v[i - base];
    }
};

// Outputs lo..hi from saved unfiltered samples (which must cover lo-K .. hi+K inside the array).
template <int B> inline void scalarOutputs(float* x, const Saved& u, int32_t lo, int32_t hi)
{
    constexpr int32_t K = (B - 1) / 2;
    for (int32_t i = lo; i <= hi; ++i)
    {
        float w[B];
        for (int32_t d = 0; d < B; ++d)
            w[d] = u.at(i - K + d);
        x[i] = network<B>(w);
    }
}

// Samples i + Off of the four lanes i = p..p+3, from the unfiltered vectors at p - 4, p and p + 4.
template <int Off> inline V4f shifted(V4f prev, V4f cur, V4f next)
{
    if constexpr (Off < 0)
        return alignLanes<Off + 4>(prev, cur);
    else
        return alignLanes<Off>(cur, next);
}

template <int B, int... D>
inline V4f vectorBlock(V4f prev, V4f cur, V4f next, std::integer_sequence<int, D...>)
{
    constexpr int K = (B - 1) / 2;
    const V4f w[B] = {shifted<D - K>(prev, cur, next)...};
    return network<B>(w);
}

// Filters x[0..n-1] in place with the B-sample window. Outputs before the first 16-byte boundary come
// from a saved copy of the head; then four outputs per step with aligned stores, the unfiltered block
// before the current one carried in a register; the last outputs again from a saved copy. The first and
// last samples are their own replicated-edge medians, so storing them or not changes nothing.
template <int B> inline void fixedWindow(float* x, int32_t n)
{
    constexpr int32_t K = (B - 1) / 2;
    if (n < 3)
        return;
    const int32_t head = static_cast<int32_t>(((16u - (addressOf(x) & 15u)) & 15u) / 4u);
    Saved u{};
    u.n = n;
    u.first = x[0];
    u.last = x[n - 1];
    if (head + 8 > n)
    {
        // Too short for one vector step (n < 11): everything from the saved copy.
        u.base = 0;
        u.count = n;
        for (int32_t i = 0; i < n; ++i)
            u.v[i] = x[i];
        scalarOutputs<B>(x, u, 1, n - 2);
        return;
    }
    float prevLanes[4];
    for (int32_t j = 0; j < 4; ++j)
        prevLanes[j] = x[head - 4 + j < 0 ? 0 : head - 4 + j];
    u.base = 0;
    u.count = head + K;
    for (int32_t i = 0; i < u.count; ++i)
        u.v[i] = x[i];
    scalarOutputs<B>(x, u, 1, head - 1);

    V4f prev = V4f::loadu(prevLanes);
    V4f cur = V4f::load(x + head);
    int32_t p = head;
    for (; p + 8 <= n; p += 4)
    {
        const V4f next = V4f::load(x + p + 4);
        vectorBlock<B>(prev, cur, next, std::make_integer_sequence<int, B>{}).store(x + p);
        prev = cur;
        cur = next;
    }
    // x[p..n-1] (fewer than 8) is still unfiltered; prev holds the unfiltered x[p-4..p-1].
    u.base = p - 4;
    u.count = n - u.base;
    prev.storeu(u.v);
    for (int32_t i = p; i < n; ++i)
        u.v[i - u.base] = x[i];
    scalarOutputs<B>(x, u, p, n - 2);
}

// The general path orders a NaN above every number (and equal to another NaN), so a window that holds a
// NaN stays a consistent sorted multiset and the NaN leaves the window again with its sample. For numbers
// these are the ordinary comparisons.
inline bool lessNanLast(float a, float b)
{
    return a < b || (a == a && b != b);
}
inline bool sameNanLast(float a, float b)
{
    return a == b || (a != a && b != b);
}

// Exchange sort: every pass runs, the cost is fixed by the count.
inline void exchangeSort(float* v, int32_t count)
{
    for (int32_t h = count - 1; h >= 1; --h)
        for (int32_t t = 0; t < h; ++t)
            if (lessNanLast(v[t + 1], v[t]))
            {
                const float a = v[t];
                v[t] = v[t + 1];
                v[t + 1] = a;
            }
}

// Sliding window for b >= 11 and n >= 4: a sorted copy of the window and a ring in arrival order, both
// inside a temporary of 2 x up8(b) floats. Output j is written after sample j + k was read, and the ring
// keeps the unfiltered values still in the window, so the filter works in place. Returns false when the
// temporary cannot be had (the data is then untouched).
template <typename Ops> inline bool slidingWindow(float* x, int32_t n, int32_t b)
{
    const int64_t up8 = (static_cast<int64_t>(b) + 7) & ~int64_t{7};
    // The allocator takes a signed 32-bit byte count.
    if (8 * up8 > INT32_MAX)
        return false;
    float* const window = Ops::alloc(static_cast<int32_t>(2 * up8));
    if (window == nullptr)
        return false;
    float* const ring = window + up8;
    const int32_t k = (b - 1) / 2;
    int32_t pos = 0;
    for (; pos < k; ++pos)
        ring[pos] = x[0];
    int32_t i = 0;
    for (; i <= k && i < n; ++i)
        ring[pos++] = x[i];
    for (; pos < b; ++pos)
        ring[pos] = x[n - 1];
    for (int32_t t = 0; t < b; ++t)
        window[t] = ring[t];
    Ops::sort(window, b);

    int32_t g = 0;
    for (int32_t j = 1; j <= n - 2; ++j)
    {
        const float v = i <= n - 1 ? x[i] : x[n - 1];
        ++i;
        const float out = ring[g];
        int32_t s = 0;
        while (s < b - 1 && !sameNanLast(window[s], out))
            ++s;
        ring[g] = v;
        if (!lessNanLast(v, window[s]))
        {
            for (; s + 1 < b && lessNanLast(window[s + 1], v); ++s)
                window[s] = window[s + 1];
        }
        else
        {
            for (; s > 0 && lessNanLast(v, window[s - 1]); --s)
                window[s] = window[s - 1];
        }
        window[s] = v;
        x[j] = window[k];
        if (++g == b)
            g = 0;
    }
    Ops::free(window);
    return true;
}

// The driver: chooses the method for the effective window (m, or m - 1 when m is even).
template <typename Ops> inline VpStatus run(float* x, int32_t n, int32_t m)
{
    const VpStatus ok = (m & 1) != 0 ? VP_OK : VP_WARN_EVEN_MASK;
    const int32_t b = (m & 1) != 0 ? m : m - 1;
    if (b == 1 || n <= 2)
        return ok;
    // Three samples: every odd window from 3 up has the same replicated-edge median.
    if (n == 3 || b == 3)
        Ops::window3(x, n);
    else if (b == 5)
        Ops::window5(x, n);
    else if (b == 7)
        Ops::window7(x, n);
    else if (b == 9)
        Ops::window9(x, n);
    else if (!slidingWindow<Ops>(x, n, b))
        return VP_ERR_MEMORY;
    return ok;
}
} // namespace vpk::VP_CLASS_NS::median

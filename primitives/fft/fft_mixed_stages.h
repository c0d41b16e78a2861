// The stages of the mixed-radix kernels after their first one, written once over the vector type V (V4f:
// four lanes, V8f: eight lanes). The working array holds the split layout of width V: groups of V
// complex values, each as its V real parts followed by its V imaginary parts, so that every butterfly runs
// on whole vectors of real and of imaginary parts without shuffles. Compiled into the namespace of the
// including class (VP_CLASS_NS), so each class gets its own copy built with its own instruction set.
#pragma once

#include <cstdint>

#include "fft/fft_common.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS::mixed
{
// Internal linkage: class 3 stamps this body in an object built for class 2, which may leave no weak
// symbol of another class behind.
namespace
{
template <class V> inline constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(float));

template <class V> struct Cx
{
    V r, i;
};

template <class V> inline Cx<V> operator+(Cx<V> a, Cx<V> b)
{
    return {a.r + b.r, a.i + b.i};
}
template <class V> inline Cx<V> operator-(Cx<V> a, Cx<V> b)
{
    return {a.r - b.r, a.i - b.i};
}

// a - i·b (forward) or a + i·b (inverse): one addition or subtraction per component.
template <bool Inverse, class V> inline Cx<V> rotSub(Cx<V> a, Cx<V> b)
{
    if (Inverse)
        return {a.r - b.i, a.i + b.r};
    return {a.r + b.i, a.i - b.r};
}
// a + i·b (forward) or a - i·b (inverse).
template <bool Inverse, class V> inline Cx<V> rotAdd(Cx<V> a, Cx<V> b)
{
    return rotSub<!Inverse>(a, b);
}

template <class V> inline Cx<V> loadCx(const float* p)
{
    return {V::load(p), V::load(p + kLanes<V>)};
}

// x·w (forward) or x·conj(w) (inverse), w stored as V real parts followed by V imaginary parts.
template <bool Inverse, class V> inline Cx<V> twiddle(Cx<V> x, V wr, V wi)
{
    if (Inverse)
        return {x.r * wr + x.i * wi, x.i * wr - x.r * wi};
    return {x.r * wr - x.i * wi, x.i * wr + x.r * wi};
}

// 4-point DFT of u0..u3 in natural order: y[t] = sum_q (∓i)^(q·t)·u_q.
template <bool Inverse, class V>
inline void dft4(Cx<V> u0, Cx<V> u1, Cx<V> u2, Cx<V> u3, Cx<V>& y0, Cx<V>& y1, Cx<V>& y2, Cx<V>& y3)
{
    const Cx<V> f = u0 + u2, e = u0 - u2, s = u1 + u3, d = u1 - u3;
    y0 = f + s;
    y2 = f - s;
    y1 = rotSub<Inverse>(e, d);
    y3 = rotAdd<Inverse>(e, d);
}

// How the radix-8 butterfly forms its products with w8 and w8^3 (and their conjugates): scale the rotated
// difference by c or -c and then combine its real and imaginary parts (ScaleFirst), or combine the parts
// and then scale (CombineFirst). Both are the same product; they round differently in the last bits, and
// each class keeps the one its results were built with.
enum class Rot8
{
    ScaleFirst,
    CombineFirst,
};

// 8-point DFT; get(j) yields input j in natural order (already multiplied by its twiddle), put(t, x)
// takes output t. Inputs are fetched pairwise and folded at once, so fewer values are live than there are
// registers; every input is fetched before the first output is put, so a stage may work in place.
template <bool Inverse, class V, Rot8 W = Rot8::ScaleFirst, typename Get, typename Put>
[[gnu::always_inline]] inline void dft8(Get get, Put put)
{
    Cx<V> q0, q2, u, v;
    {
        const Cx<V> r0 = get(0), r4 = get(4);
        const Cx<V> p04 = r0 + r4, m04 = r0 - r4;
        const Cx<V> r2 = get(2), r6 = get(6);
        const Cx<V> p26 = r2 + r6, m26 = r2 - r6;
        q0 = p04 + p26;
        q2 = p04 - p26;
        u = rotSub<Inverse>(m04, m26);
        v = rotAdd<Inverse>(m04, m26);
    }
    Cx<V> q1, q3, k, j;
    {
        const Cx<V> r1 = get(1), r5 = get(5);
        const Cx<V> p15 = r1 + r5, m15 = r1 - r5;
        const Cx<V> r3 = get(3), r7 = get(7);
        const Cx<V> p37 = r3 + r7, m37 = r3 - r7;
        q1 = p15 + p37;
        q3 = p15 - p37;
        const Cx<V> g0 = rotSub<Inverse>(m15, m37);
        const Cx<V> h0 = rotAdd<Inverse>(m15, m37);
        const V pc = V::broadcast(kSqrtHalfAbove), nc = V::broadcast(-kSqrtHalfAbove);
        if constexpr (W == Rot8::ScaleFirst)
        {
            const Cx<V> g = {g0.r * pc, g0.i * pc}; // times c, then times (1 ∓ i): ω or its conjugate
            const Cx<V> h = {h0.r * nc, h0.i * nc}; // times -c, then times (1 ± i): ω^3 or its conjugate
            k = Inverse ? Cx<V>{g.r - g.i, g.i + g.r} : Cx<V>{g.r + g.i, g.i - g.r};
            j = Inverse ? Cx<V>{h.r + h.i, h.i - h.r} : Cx<V>{h.r - h.i, h.i + h.r};
        }
        else
        {
            k = Inverse ? Cx<V>{(g0.r - g0.i) * pc, (g0.i + g0.r) * pc}
                        : Cx<V>{(g0.r + g0.i) * pc, (g0.i - g0.r) * pc};
            j = Inverse ? Cx<V>{(h0.r + h0.i) * nc, (h0.r - h0.i) * pc}
                        : Cx<V>{(h0.i - h0.r) * pc, (h0.r + h0.i) * nc};
        }
    }
    put(0, q0 + q1);
    put(4, q0 - q1);
    put(2, rotSub<Inverse>(q2, q3));
    put(6, rotAdd<Inverse>(q2, q3));
    put(1, u + k);
    put(5, u - k);
    put(3, v + j);
    put(7, v - j);
}

// V values of the split layout written as interleaved (re, im) pairs at any float address.
inline void storeInterleaved(float* p, V4f re, V4f im)
{
    interleaveLo(re, im).storeu(p);
    interleaveHi(re, im).storeu(p + 4);
}
#if defined(__AVX__)
inline void storeInterleaved(float* p, V8f re, V8f im)
{
    const V8f lo = interleaveLo(re, im); // pairs 0, 1 | 4, 5
    const V8f hi = interleaveHi(re, im); // pairs 2, 3 | 6, 7
    lowHalves(lo, hi).storeu(p);
    highHalves(lo, hi).storeu(p + 8);
}
#endif

enum class Store
{
    Split,       // split layout, aligned (the working array)
    SplitAny,    // split layout at any float address (a last stage asked to keep the layout)
    Interleaved, // (re, im) pairs at any float address (a last stage)
};

template <Store S, class V> inline void storeCx(float* p, Cx<V> x)
{
    constexpr int L = kLanes<V>;
    if constexpr (S == Store::Split)
    {
        x.r.store(p);
        x.i.store(p + L);
    }
    else if constexpr (S == Store::SplitAny)
    {
        x.r.storeu(p);
        x.i.storeu(p + L);
    }
    else
        storeInterleaved(p, x.r, x.i);
}

// The R-point DFT of get(0..R-1) (natural order) into put(0..R-1).
template <int R, bool Inverse, class V, Rot8 W = Rot8::ScaleFirst, typename Get, typename Put>
[[gnu::always_inline]] inline void butterfly(Get get, Put put)
{
    if constexpr (R == 4)
    {
        Cx<V> y0, y1, y2, y3;
        dft4<Inverse>(get(0), get(1), get(2), get(3), y0, y1, y2, y3);
        put(0, y0);
        put(1, y1);
        put(2, y2);
        put(3, y3);
    }
    else
        dft8<Inverse, V, W>(get, put);
}

// One radix-R stage over span `span` (a multiple of the lane count) on the positions [begin, end) of the
// working array y, which hold (end - begin)/(R·span) runs of R blocks of span values, each block an
// span-point DFT in natural order of the bit-reversed sub-sequence. Each run becomes the (R·span)-point
// DFT in natural order, written to out (y itself for the middle stages). Block c is multiplied by the
// twiddle of slot rev(c); the stage's table section holds, per lane block of V butterflies, the slots
// 1..R-1 as V real parts then V imaginary parts.
template <class V, int R, bool Inverse, Store S, Rot8 W = Rot8::ScaleFirst>
void stage(const float* y, float* out, int64_t begin, int64_t end, int64_t span, const float* tw)
{
    constexpr int L = kLanes<V>;
    constexpr int kRev[8] = {0, R == 4 ? 2 : 4, R == 4 ? 1 : 2, R == 4 ? 3 : 6, 1, 5, 3, 7};
    if (span == L)
    {
        // One lane block per run: its twiddles stay in registers for the whole sweep.
        V wr[R - 1], wi[R - 1];
        for (int j = 1; j < R; ++j)
        {
            wr[j - 1] = V::load(tw + 2 * L * (j - 1));
            wi[j - 1] = V::load(tw + 2 * L * (j - 1) + L);
        }
        for (int64_t g = begin; g < end; g += R * L)
        {
            const float* in = y + 2 * g;
            float* o = out + 2 * g;
            auto get = [&](int j)
            {
                const Cx<V> a = loadCx<V>(in + 2 * kRev[j] * L);
                return j == 0 ? a : twiddle<Inverse>(a, wr[j - 1], wi[j - 1]);
            };
            auto put = [&](int t, Cx<V> x) { storeCx<S>(o + 2 * t * L, x); };
            butterfly<R, Inverse, V, W>(get, put);
        }
        return;
    }
    for (int64_t g = begin; g < end; g += R * span)
    {
        const float* w = tw;
        for (int64_t k = 0; k < span; k += L, w += 2 * L * (R - 1))
        {
            const float* in = y + 2 * (g + k);
            float* o = out + 2 * (g + k);
            // Input j in natural order is block rev(j) times the twiddle of slot j.
            auto get = [&](int j)
            {
                const Cx<V> a = loadCx<V>(in + 2 * kRev[j] * span);
                if (j == 0)
                    return a;
                return twiddle<Inverse>(a, V::load(w + 2 * L * (j - 1)), V::load(w + 2 * L * (j - 1) + L));
            };
            auto put = [&](int t, Cx<V> x) { storeCx<S>(o + 2 * t * span, x); };
            butterfly<R, Inverse, V, W>(get, put);
        }
    }
}

// Runs stage<V, R> with the store mode of a middle stage or of the last one (interleaved pairs, or the
// split layout at any address).
template <class V, bool Inverse, Rot8 W = Rot8::ScaleFirst>
void runStage(int radix, bool last, bool interleaved, const float* y, float* out, int64_t begin, int64_t end,
              int64_t span, const float* tw)
{
    if (radix == 4)
    {
        if (!last)
            stage<V, 4, Inverse, Store::Split, W>(y, out, begin, end, span, tw);
        else if (interleaved)
            stage<V, 4, Inverse, Store::Interleaved, W>(y, out, begin, end, span, tw);
        else
            stage<V, 4, Inverse, Store::SplitAny, W>(y, out, begin, end, span, tw);
    }
    else
    {
        if (!last)
            stage<V, 8, Inverse, Store::Split, W>(y, out, begin, end, span, tw);
        else if (interleaved)
            stage<V, 8, Inverse, Store::Interleaved, W>(y, out, begin, end, span, tw);
        else
            stage<V, 8, Inverse, Store::SplitAny, W>(y, out, begin, end, span, tw);
    }
}

} // namespace
} // namespace vpk::VP_CLASS_NS::mixed

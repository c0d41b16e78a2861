// Complex arithmetic on the split layout and the radix-4 and radix-8 butterflies of the mixed-radix stages,
// written once over the vector type: a value group is one vector of real parts and one of imaginary parts
// (four lanes on classes 0 to 4, eight on class 5). Shared by the medium kernels, the column passes of the
// large orders and the real-spectrum recombination of every class.
#pragma once

#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
template <class Vec> struct LanesOf;
template <> struct LanesOf<V4f>
{
    static constexpr int value = 4;
};
#if defined(__AVX__)
template <> struct LanesOf<V8f>
{
    static constexpr int value = 8;
};
#endif

template <class Vec> struct CV
{
    Vec r, i;
};
// Four values of the block-split layout (four real parts, then four imaginary parts).
using C4 = CV<V4f>;

template <class Vec> inline CV<Vec> operator+(CV<Vec> a, CV<Vec> b)
{
    return {a.r + b.r, a.i + b.i};
}
template <class Vec> inline CV<Vec> operator-(CV<Vec> a, CV<Vec> b)
{
    return {a.r - b.r, a.i - b.i};
}
// One group of the split layout: the real parts, then the imaginary parts.
template <class Vec> inline CV<Vec> loadGroup(const float* p)
{
    return {Vec::load(p), Vec::load(p + LanesOf<Vec>::value)};
}
template <class Vec> inline void storeGroup(float* p, CV<Vec> a)
{
    a.r.store(p);
    a.i.store(p + LanesOf<Vec>::value);
}
inline C4 loadC4(const float* p)
{
    return loadGroup<V4f>(p);
}
inline void storeC4(float* p, C4 a)
{
    storeGroup(p, a);
}
// Four values of the block-split layout written as interleaved pairs.
inline void storeC4Interleaved(float* p, C4 a)
{
    interleaveLo(a.r, a.i).storeu(p);
    interleaveHi(a.r, a.i).storeu(p + 4);
}

// x·w (forward) or x·conj(w) (inverse), w held as (re, im) lanes.
template <bool Inverse, class Vec> inline CV<Vec> twiddle(CV<Vec> x, Vec wr, Vec wi)
{
    if (Inverse)
        return {x.r * wr + x.i * wi, x.i * wr - x.r * wi};
    return {x.r * wr - x.i * wi, x.i * wr + x.r * wi};
}

// a - i·b (forward rotation) and a + i·b, each one addition or subtraction per component.
template <class Vec> inline CV<Vec> minusI(CV<Vec> a, CV<Vec> b)
{
    return {a.r + b.i, a.i - b.r};
}
template <class Vec> inline CV<Vec> plusI(CV<Vec> a, CV<Vec> b)
{
    return {a.r - b.i, a.i + b.r};
}

template <bool Inverse, class Vec>
inline void radix4(CV<Vec> r0, CV<Vec> r1, CV<Vec> r2, CV<Vec> r3, CV<Vec>& x0, CV<Vec>& x1, CV<Vec>& x2,
                   CV<Vec>& x3)
{
    const CV<Vec> f = r0 + r2, e = r0 - r2, s = r1 + r3, d = r1 - r3;
    x0 = f + s;
    x2 = f - s;
    x1 = Inverse ? plusI(e, d) : minusI(e, d);
    x3 = Inverse ? minusI(e, d) : plusI(e, d);
}

// Radix-8 butterfly; c is sqrt(1/2) as the stage uses it. get(s) yields input s (already multiplied by its
// twiddle) and put(q, x) takes output q; inputs are fetched pairwise and folded at once, so fewer values
// are live at a time than the registers hold. Every input is fetched before the first output is put, so
// get and put may address the same memory.
template <bool Inverse, class Vec, typename Get, typename Put> inline void radix8(Get get, Put put, float c)
{
    using C = CV<Vec>;
    C q0, q2, u, v;
    {
        const C r0 = get(0), r4 = get(4);
        const C p04 = r0 + r4, m04 = r0 - r4;
        const C r2 = get(2), r6 = get(6);
        const C p26 = r2 + r6, m26 = r2 - r6;
        q0 = p04 + p26;
        q2 = p04 - p26;
        u = Inverse ? plusI(m04, m26) : minusI(m04, m26);
        v = Inverse ? minusI(m04, m26) : plusI(m04, m26);
    }
    C q1, q3, k, j;
    {
        const C r1 = get(1), r5 = get(5);
        const C p15 = r1 + r5, m15 = r1 - r5;
        const C r3 = get(3), r7 = get(7);
        const C p37 = r3 + r7, m37 = r3 - r7;
        q1 = p15 + p37;
        q3 = p15 - p37;
        const C g0 = Inverse ? plusI(m15, m37) : minusI(m15, m37);
        const C h0 = Inverse ? minusI(m15, m37) : plusI(m15, m37);
        const Vec pc = Vec::broadcast(c), nc = Vec::broadcast(-c);
        const C g = {g0.r * pc, g0.i * pc};
        const C h = {h0.r * nc, h0.i * nc};
        k = Inverse ? C{g.r - g.i, g.i + g.r} : C{g.r + g.i, g.i - g.r};
        j = Inverse ? C{h.r + h.i, h.i - h.r} : C{h.r - h.i, h.i + h.r};
    }
    put(0, q0 + q1);
    put(4, q0 - q1);
    put(2, Inverse ? plusI(q2, q3) : minusI(q2, q3));
    put(6, Inverse ? minusI(q2, q3) : plusI(q2, q3));
    put(1, u + k);
    put(5, u - k);
    put(3, v + j);
    put(7, v - j);
}
} // namespace vpk::VP_CLASS_NS

// Four-lane complex arithmetic and the radix-4 and radix-8 butterflies of the mixed-radix stages, on the
// block-split layout (four real parts, then four imaginary parts). Shared by the medium kernels and the
// column passes of the large orders.
#pragma once

#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
struct C4
{
    V4f r, i;
};

inline C4 operator+(C4 a, C4 b)
{
    return {a.r + b.r, a.i + b.i};
}
inline C4 operator-(C4 a, C4 b)
{
    return {a.r - b.r, a.i - b.i};
}
inline C4 loadC4(const float* p)
{
    return {V4f::load(p), V4f::load(p + 4)};
}
inline void storeC4(float* p, C4 a)
{
    a.r.store(p);
    a.i.store(p + 4);
}
// Four values of the block-split layout written as interleaved pairs.
inline void storeC4Interleaved(float* p, C4 a)
{
    interleaveLo(a.r, a.i).storeu(p);
    interleaveHi(a.r, a.i).storeu(p + 4);
}

// x·w (forward) or x·conj(w) (inverse), w held as (re, im) lanes.
template <bool Inverse> inline C4 twiddle(C4 x, V4f wr, V4f wi)
{
    if (Inverse)
        return {x.r * wr + x.i * wi, x.i * wr - x.r * wi};
    return {x.r * wr - x.i * wi, x.i * wr + x.r * wi};
}

// a - i·b (forward rotation) and a + i·b, each one addition or subtraction per component.
inline C4 minusI(C4 a, C4 b)
{
    return {a.r + b.i, a.i - b.r};
}
inline C4 plusI(C4 a, C4 b)
{
    return {a.r - b.i, a.i + b.r};
}

template <bool Inverse> inline void radix4(C4 r0, C4 r1, C4 r2, C4 r3, C4& x0, C4& x1, C4& x2, C4& x3)
{
    const C4 f = r0 + r2, e = r0 - r2, s = r1 + r3, d = r1 - r3;
    x0 = f + s;
    x2 = f - s;
    x1 = Inverse ? plusI(e, d) : minusI(e, d);
    x3 = Inverse ? minusI(e, d) : plusI(e, d);
}

// Radix-8 butterfly; c is sqrt(1/2) as the stage uses it. get(s) yields input s (already multiplied by its
// twiddle) and put(q, x) takes output q; inputs are fetched pairwise and folded at once, so fewer values
// are live at a time than the 16 registers hold. Every input is fetched before the first output is put.
template <bool Inverse, typename Get, typename Put> inline void radix8(Get get, Put put, float c)
{
    C4 q0, q2, u, v;
    {
        const C4 r0 = get(0), r4 = get(4);
        const C4 p04 = r0 + r4, m04 = r0 - r4;
        const C4 r2 = get(2), r6 = get(6);
        const C4 p26 = r2 + r6, m26 = r2 - r6;
        q0 = p04 + p26;
        q2 = p04 - p26;
        u = Inverse ? plusI(m04, m26) : minusI(m04, m26);
        v = Inverse ? minusI(m04, m26) : plusI(m04, m26);
    }
    C4 q1, q3, k, j;
    {
        const C4 r1 = get(1), r5 = get(5);
        const C4 p15 = r1 + r5, m15 = r1 - r5;
        const C4 r3 = get(3), r7 = get(7);
        const C4 p37 = r3 + r7, m37 = r3 - r7;
        q1 = p15 + p37;
        q3 = p15 - p37;
        const C4 g0 = Inverse ? plusI(m15, m37) : minusI(m15, m37);
        const C4 h0 = Inverse ? minusI(m15, m37) : plusI(m15, m37);
        const V4f pc = V4f::broadcast(c), nc = V4f::broadcast(-c);
        const C4 g = {g0.r * pc, g0.i * pc};
        const C4 h = {h0.r * nc, h0.i * nc};
        k = Inverse ? C4{g.r - g.i, g.i + g.r} : C4{g.r + g.i, g.i - g.r};
        j = Inverse ? C4{h.r + h.i, h.i - h.r} : C4{h.r - h.i, h.i + h.r};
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

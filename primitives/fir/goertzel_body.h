// One DFT bin by four interleaved Horner chains, written once and compiled per processor class (4 lanes
// in every class, so all classes give the same bits).
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cmath>
#include <cstdint>

#include "simd/vec.h"
#include "vp.h"

namespace vpk::VP_CLASS_NS
{
// The kernel's constants. The small imaginary offset added to every chained sample keeps the chains'
// imaginary parts away from denormals on silent input.
struct GoertzelTable
{
    float offset[4];
    double twoPi, four, three, one;
};
inline constexpr GoertzelTable vp_tab_goertzel = {
    {1e-7f, 1e-7f, 1e-7f, 1e-7f}, 6.283185307179586, 4.0, 3.0, 1.0};

namespace goertzel
{
struct Cplx
{
    float re, im;
};

// a x e^(-j k w) with the float32 factors c = cos kw, s = sin kw.
inline Cplx rotate(Cplx a, float c, float s)
{
    return {a.re * c + a.im * s, a.im * c - a.re * s};
}

inline Cplx add(Cplx a, Cplx b)
{
    return {a.re + b.re, a.im + b.im};
}

inline void bin(const float* x, int32_t len, VpComplexF32* dst, float f)
{
    const GoertzelTable& t = vp_tab_goertzel;
    const double w = static_cast<double>(f) * t.twoPi;
    const double c = std::cos(w), s = std::sin(w);
    const double c2 = 2.0 * c * c - t.one, s2 = 2.0 * c * s;
    const double c3 = (t.four * c * c - t.three) * c, s3 = (t.three - t.four * s * s) * s;
    const double c4 = 2.0 * c2 * c2 - t.one, s4 = 2.0 * c2 * s2;
    const float cf[5] = {1.0f, static_cast<float>(c), static_cast<float>(c2), static_cast<float>(c3),
                         static_cast<float>(c4)};
    const float sf[5] = {0.0f, static_cast<float>(s), static_cast<float>(s2), static_cast<float>(s3),
                         static_cast<float>(s4)};

    // Lane i holds chain Ai; blocks of four samples from the end backwards.
    const V4f cos4 = V4f::broadcast(cf[4]), sin4 = V4f::broadcast(sf[4]);
    const V4f eps = V4f::loadu(t.offset);
    V4f re = V4f::zero(), im = V4f::zero();
    const int32_t r = len & 3;
    for (int32_t m = len - 4; m >= r; m -= 4)
    {
        const V4f nre = (re * cos4 + im * sin4) + V4f::loadu(x + m);
        im = (im * cos4 - re * sin4) + eps;
        re = nre;
    }
    float are[4], aim[4];
    re.storeu(are);
    im.storeu(aim);
    const Cplx a[4] = {{are[0], aim[0]}, {are[1], aim[1]}, {are[2], aim[2]}, {are[3], aim[3]}};
    const float e = t.offset[0];

    // Join the chains with the samples before the first block, in the order written.
    Cplx out;
    switch (r)
    {
    case 0:
        out = add(add(add(a[0], rotate(a[1], cf[1], sf[1])), rotate(a[2], cf[2], sf[2])),
                  rotate(a[3], cf[3], sf[3]));
        break;
    case 1:
    {
        const Cplx p0 = rotate(a[0], cf[1], sf[1]), p1 = rotate(a[1], cf[2], sf[2]);
        const Cplx p2 = rotate(a[2], cf[3], sf[3]), p3 = rotate(a[3], cf[4], sf[4]);
        out.re = (((x[0] + p0.re) + p1.re) + p2.re) + p3.re;
        out.im = ((p0.im + p1.im) + p2.im) + p3.im;
        break;
    }
    case 2:
    {
        const Cplx b2 = add(rotate(a[2], cf[4], sf[4]), {x[0], e});
        const Cplx b3 = add(rotate(a[3], cf[4], sf[4]), {x[1], e});
        out = add(add(add(rotate(a[0], cf[2], sf[2]), rotate(a[1], cf[3], sf[3])), b2),
                  rotate(b3, cf[1], sf[1]));
        break;
    }
    default:
    {
        const Cplx b2 = add(rotate(a[2], cf[4], sf[4]), {x[1], e});
        const Cplx b3 = add(rotate(a[3], cf[4], sf[4]), {x[2], e});
        const Cplx p0 = rotate(a[0], cf[3], sf[3]), p1 = rotate(a[1], cf[4], sf[4]);
        const Cplx q2 = rotate(b2, cf[1], sf[1]), q3 = rotate(b3, cf[2], sf[2]);
        out.re = (((x[0] + p0.re) + p1.re) + q2.re) + q3.re;
        out.im = ((p0.im + p1.im) + q2.im) + q3.im;
        break;
    }
    }
    dst->re = out.re;
    dst->im = out.im;
}
} // namespace goertzel
} // namespace vpk::VP_CLASS_NS

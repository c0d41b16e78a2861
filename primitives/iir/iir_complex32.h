// Complex IIR filters in float32: complex taps, complex delay lines and complex float32 or complex int16
// samples (pairs, real part first). Every complex product u c is formed as
//   (u.re c.re + u.im (-c.im), u.re c.im + u.im c.re),
// whether the operands come from plain taps, a step table, splats or a recursion table, so that the
// scalar paths of short filters and the vector paths of long ones give the same bits.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>
#include <type_traits>

#include "iir/iir_convert.h"
#include "iir/iir_state.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS::iir
{
// Internal linkage: nothing here becomes a symbol another class's object could resolve to.
namespace
{
struct Cf
{
    float re, im;
};

inline Cf loadCf(const float* p)
{
    return {loadAny(p), loadAny(p + 1)};
}
inline void storeCf(float* p, Cf v)
{
    storeAny(p, v.re);
    storeAny(p + 1, v.im);
}
inline Cf operator+(Cf a, Cf b)
{
    return {a.re + b.re, a.im + b.im};
}
// u c in the common form.
inline Cf cmul(Cf u, Cf c)
{
    return {u.re * c.re + u.im * (-c.im), u.re * c.im + u.im * c.re};
}
inline Cf negate(Cf c)
{
    return {-c.re, -c.im};
}

// One complex int16 sample as exact float32 parts; one output converted part by part.
inline Cf loadCs16(const int16_t* p)
{
    return {static_cast<float>(loadAny(p)), static_cast<float>(loadAny(p + 1))};
}
inline void storeCs16(int16_t* p, Cf v, float m)
{
    storeAny(p, roundSaturateS16(v.re, m));
    storeAny(p + 1, roundSaturateS16(v.im, m));
}

// ---- One-sample steps (classes 0 to 4)
// ---------------------------------------------------------------------- Order N, transposed direct form II:
// y = b0 x + d0, then d_k = (b_(k+1) x + (-a_(k+1)) y) + d_(k+1) upward from the old d_(k+1). Up to order 3
// from the plain taps; from order 4 from the step table, two delay values per four-lane pass.
inline Cf stepComplex32(Cf x, VpIirState* state)
{
    const int32_t n = state->order;
    float* d = static_cast<float*>(state->delay_line);
    if (n <= 3)
    {
        const float* taps = static_cast<const float*>(state->taps);
        auto tap = [taps](int32_t i) { return loadCf(taps + 2 * i); };
        Cf y = cmul(x, tap(0));
        if (n == 0)
            return y;
        y = y + loadCf(d);
        for (int32_t k = 0; k < n; ++k)
            storeCf(d + 2 * k,
                    (cmul(x, tap(k + 1)) + cmul(y, negate(tap(n + k + 1)))) + loadCf(d + 2 * k + 2));
        return y;
    }
    const float* t = static_cast<const float*>(state->section_coeffs);
    const V4f xv = lanesOf(x.re, x.im, x.re, x.im);
    const V4f xs = lanesOf(x.im, x.re, x.im, x.re);
    const V4f y0 = xv * V4f::load(t) + xs * lanesOf(t[2], t[3], t[2], t[3]);
    // The first four values give b0 x in lanes 0 and 1 (x.re b0.re + x.im (-b0.im), x.im b0.re + x.re b0.im).
    const V4f yv = y0 + V4f::loadLow64(d);
    const Cf y{lane0(yv), lane0(shuffle<1, 1, 1, 1>(yv, yv))};
    const V4f yr = V4f::broadcast(y.re), yi = V4f::broadcast(y.im);
    const float* row = t + 4;
    for (int32_t k = 1; k <= n; k += 2, row += 16)
    {
        const V4f bx = xv * V4f::load(row) + xs * V4f::load(row + 4);
        const V4f nay = yr * V4f::load(row + 8) + yi * V4f::load(row + 12);
        const V4f s = bx + nay;
        if (k < n)
            // d_(k-1), d_k from the old d_k, d_(k+1); the store lands 16-byte aligned (k - 1 is even).
            (s + V4f::loadu(d + 2 * k)).store(d + 2 * (k - 1));
        else
            // Odd order: the last block holds tap N alone; d_N is the trailing zero.
            (s + V4f::loadLow64(d + 2 * k)).storeLow64(d + 2 * (k - 1));
    }
    return y;
}

// Cascade of second-order sections, each v = b0 u + d0; d0 = (b1 u + d1) + (-a1) v; d1 = (b2 u + 0) +
// (-a2) v; v feeds the next section. Up to four sections from the plain taps, walking the delay line
// until `order` values are used (at least one section); from five on from the section records.
inline Cf biquadStepComplex32(Cf x, VpIirState* state)
{
    const int32_t sections = state->section_count;
    float* d = static_cast<float*>(state->delay_line);
    Cf u = x;
    if (sections <= 4)
    {
        const float* taps = static_cast<const float*>(state->taps);
        const float* end = d + 2 * state->order;
        do
        {
            auto tap = [taps](int32_t i) { return loadCf(taps + 2 * i); };
            const Cf v = cmul(u, tap(0)) + loadCf(d);
            const Cf d0 = (cmul(u, tap(1)) + loadCf(d + 2)) + cmul(v, negate(tap(3)));
            const Cf d1 = (cmul(u, tap(2)) + Cf{0.0f, 0.0f}) + cmul(v, negate(tap(4)));
            storeCf(d, d0);
            storeCf(d + 2, d1);
            u = v;
            taps += 10;
            d += 4;
        } while (d < end);
        return u;
    }
    const float* r = static_cast<const float*>(state->section_coeffs);
    for (int32_t s = 0; s < sections; ++s, r += 20, d += 4)
    {
        const V4f ur = V4f::broadcast(u.re), ui = V4f::broadcast(u.im);
        // b0 u from (b0.re, b0.im, -b0.im, b0.re): lanes 0, 1.
        const V4f b0 = V4f::load(r);
        const V4f b0u = ur * b0 + ui * highHalfDown(b0);
        const V4f dv = V4f::load(d); // d0, d1
        const V4f v2 = b0u + dv;
        const Cf v{lane0(v2), lane0(shuffle<1, 1, 1, 1>(v2, v2))};
        const V4f bu = ur * V4f::load(r + 4) + ui * V4f::load(r + 8);
        const V4f nav = V4f::broadcast(v.re) * V4f::load(r + 12) + V4f::broadcast(v.im) * V4f::load(r + 16);
        // (d1, 0) beside (b1 u, b2 u).
        const V4f shifted = highHalves(dv, V4f::zero());
        ((bu + shifted) + nav).store(d);
        u = v;
    }
    return u;
}

// ---- Block kernels
// -------------------------------------------------------------------------------------------- Numerator sums
// w[k] = sum over j of b_j x[k+N-j], from b_N down, each added in turn. The splats hold per tap (b.re in
// every lane) and (-b.im, b.im, ...); a vector of W lanes makes W/2 outputs.
template <typename S> inline Cf loadSample(const S* p)
{
    if constexpr (std::is_same_v<S, float>)
        return loadCf(p);
    else
        return loadCs16(p);
}

template <typename S> inline V4f loadSamples2(const S* p)
{
    if constexpr (std::is_same_v<S, float>)
        return V4f::loadu(p);
    else
        return toFloats(widenLow16(V4i::loadLow64(p)));
}

template <typename S>
inline Cf numeratorOne(const S* x, int64_t k, const float* splats, int32_t order, int32_t lanes)
{
    auto tap = [splats, lanes](int32_t j)
    {
        const float* p = splats + 2 * lanes * j;
        return Cf{p[0], p[lanes + 1]};
    };
    Cf acc = cmul(loadSample(x + 2 * k), tap(order));
    for (int32_t j = order - 1; j >= 0; --j)
        acc = acc + cmul(loadSample(x + 2 * (k + order - j)), tap(j));
    return acc;
}

#if defined(__AVX__)
template <typename S> inline V8f loadSamples4(const S* p)
{
    if constexpr (std::is_same_v<S, float>)
        return V8f::loadu(p);
    else
    {
        const V4i h = V4i::loadu(p);
        const V4f lo = toFloats(widenLow16(h)), hi = toFloats(widenHigh16(h));
        return fromHalves(lo, hi);
    }
}

// Class 5: four outputs per eight-lane vector, splats of 8 lanes, a 32-byte aligned work buffer.
template <typename S>
inline void numeratorBlockComplex32(const S* x, float* w, int64_t count, const float* splats, int32_t order)
{
    int64_t k = 0;
    for (; k + 4 <= count; k += 4)
    {
        auto term = [&](int32_t j)
        {
            const V8f xv = loadSamples4(x + 2 * (k + order - j));
            const V8f xs = permute<1, 0, 3, 2>(xv);
            return xv * V8f::load(splats + 16 * j) + xs * V8f::load(splats + 16 * j + 8);
        };
        V8f acc = term(order);
        for (int32_t j = order - 1; j >= 0; --j)
            acc = acc + term(j);
        acc.store(w + 2 * k);
    }
    clearUpper();
    for (; k < count; ++k)
        storeCf(w + 2 * k, numeratorOne(x, k, splats, order, 8));
}
#else
// Classes 0 to 4: two outputs per four-lane vector.
template <typename S>
inline void numeratorBlockComplex32(const S* x, float* w, int64_t count, const float* splats, int32_t order)
{
    int64_t k = 0;
    for (; k + 2 <= count; k += 2)
    {
        auto term = [&](int32_t j)
        {
            const V4f xv = loadSamples2(x + 2 * (k + order - j));
            const V4f xs = shuffle<1, 0, 3, 2>(xv, xv);
            return xv * V4f::load(splats + 8 * j) + xs * V4f::load(splats + 8 * j + 4);
        };
        V4f acc = term(order);
        for (int32_t j = order - 1; j >= 0; --j)
            acc = acc + term(j);
        acc.store(w + 2 * k);
    }
    for (; k < count; ++k)
        storeCf(w + 2 * k, numeratorOne(x, k, splats, order, 4));
}
#endif

// Where the recursive block's outputs go: the float32 history always; complex int16 outputs converted
// into their own destination (entry N + k, like the history).
struct NoConversion32
{
    static constexpr bool kConverts = false;
    void two(int64_t, V4f) const {}
#if defined(__AVX__)
    void four(int64_t, V8f) const {}
#endif
    void one(int64_t, Cf) const {}
};

struct ToCs16
{
    static constexpr bool kConverts = true;
    int16_t* dst;
    V4f m;
    ToCs16(int16_t* d, int32_t s) : dst(d), m(V4f::broadcast(scaleMultiplierF32(s))) {}
    void two(int64_t i, V4f v) const { roundSaturateS16x4(v, m).storeLow64(dst + 2 * i); }
#if defined(__AVX__)
    void four(int64_t i, V8f v) const
    {
        two(i, lowHalf(v));
        two(i + 2, highHalf(v));
    }
#endif
    void one(int64_t i, Cf v) const
    {
        storeCs16(dst + 2 * i, v, lane0(m));
    }
};

// The single output y = (sum over j = N..1 of c(0, j) y[i-j]) + w, with c(0, j) the first lane pair of
// entry j of the table (entries of `entry` floats).
template <typename Prev>
inline Cf recursiveOne(Prev prev, Cf w, const float* table, int32_t order, int32_t entry)
{
    auto c0 = [table, entry](int32_t j)
    {
        const float* p = table + entry * (j - 1);
        return Cf{p[0], p[1]};
    };
    Cf acc = cmul(prev(order), c0(order));
    for (int32_t j = order - 1; j >= 1; --j)
        acc = acc + cmul(prev(j), c0(j));
    return acc + w;
}

// Outputs y[N+k] = w[k] + sum over j of c_j y[N+k-j] in groups of four, then one at a time. Converting
// members of orders 1 and 2 carry the earlier outputs in a local window and store into the history only
// the last group's outputs that later outputs read, and every single output.
template <typename Out>
inline void recursiveBlockComplex32(const float* w, float* y, int64_t count, const float* table,
                                    int32_t order, const Out& out)
{
    const int32_t n = order;
    const bool carry = Out::kConverts && n <= 2;
    // y[i-2], y[i-1] of the next group when carrying.
    alignas(16) float window[4] = {0, 0, 0, 0};
    if (carry)
    {
        for (int32_t j = 1; j <= n; ++j)
        {
            const Cf v = loadCf(y + 2 * (n - j));
            window[4 - 2 * j] = v.re;
            window[5 - 2 * j] = v.im;
        }
    }
    auto prevAt = [&](int64_t i, int32_t j) { // y[i-j]
        if (carry)
            return Cf{window[4 - 2 * j], window[5 - 2 * j]};
        return loadCf(y + 2 * (i - j));
    };
    const int64_t groups = count / 4;
#if defined(__AVX__)
    const float* h = table + 16 * n; // broadcast pairs of (0, h1, h2, h3), (0, 0, h1, h2), (0, 0, 0, h1)
    for (int64_t g = 0; g < groups; ++g)
    {
        const int64_t k = 4 * g, i = n + k;
        auto term = [&](int32_t j)
        {
            const Cf v = prevAt(i, j);
            return V8f::broadcast(v.re) * V8f::load(table + 16 * (j - 1)) +
                   V8f::broadcast(v.im) * V8f::load(table + 16 * (j - 1) + 8);
        };
        auto wterm = [&](int32_t m, const float* pair)
        {
            return V8f::broadcast(w[2 * (k + m)]) * V8f::load(pair) +
                   V8f::broadcast(w[2 * (k + m) + 1]) * V8f::load(pair + 8);
        };
        V8f acc = term(n);
        for (int32_t j = n - 1; j >= 1; --j)
            acc = acc + term(j);
        acc = ((acc + wterm(0, h)) + wterm(1, h + 16)) + wterm(2, h + 32);
        const V8f res = acc + V8f::load(w + 2 * k);
        if (carry)
        {
            alignas(32) float all[8];
            res.store(all);
            for (int l = 0; l < 4; ++l)
                window[l] = all[4 + l];
            if (g + 1 == groups)
                res.storeu(y + 2 * i);
        }
        else
            res.storeu(y + 2 * i);
        out.four(i, res);
    }
    clearUpper();
    constexpr int32_t kEntry = 16;
#else
    const float* h = table + 16 * n; // broadcast pairs of (1, h1) and (h2, h3)
    for (int64_t g = 0; g < groups; ++g)
    {
        const int64_t k = 4 * g, i = n + k;
        auto pairTerm = [](Cf v, const float* pair)
        { return V4f::broadcast(v.re) * V4f::load(pair) + V4f::broadcast(v.im) * V4f::load(pair + 4); };
        V4f lo = pairTerm(prevAt(i, n), table + 16 * (n - 1));
        V4f hi = pairTerm(prevAt(i, n), table + 16 * (n - 1) + 8);
        for (int32_t j = n - 1; j >= 1; --j)
        {
            const Cf v = prevAt(i, j);
            lo = lo + pairTerm(v, table + 16 * (j - 1));
            hi = hi + pairTerm(v, table + 16 * (j - 1) + 8);
        }
        const Cf w0 = loadCf(w + 2 * k), w1 = loadCf(w + 2 * k + 2), w2 = loadCf(w + 2 * k + 4);
        const V4f wv = V4f::load(w + 2 * k), wv2 = V4f::load(w + 2 * k + 4);
        const V4f highOnly = lanesOf(0.0f, 0.0f, floatOf(0xFFFFFFFFu), floatOf(0xFFFFFFFFu));
        lo = (lo + pairTerm(w0, h)) + bitAnd(highOnly, wv);
        hi = (((hi + pairTerm(w0, h + 8)) + pairTerm(w1, table)) + pairTerm(w2, h)) + bitAnd(highOnly, wv2);
        if (carry)
        {
            hi.store(window);
            if (g + 1 == groups)
                hi.storeu(y + 2 * (i + 2));
        }
        else
        {
            lo.storeu(y + 2 * i);
            hi.storeu(y + 2 * (i + 2));
        }
        out.two(i, lo);
        out.two(i + 2, hi);
    }
    constexpr int32_t kEntry = 16;
#endif
    for (int64_t k = 4 * groups; k < count; ++k)
    {
        const int64_t i = n + k;
        const Cf v = recursiveOne([&](int32_t j) { return loadCf(y + 2 * (i - j)); }, loadCf(w + 2 * k),
                                  table, n, kEntry);
        storeCf(y + 2 * i, v);
        out.one(i, v);
    }
}
} // namespace
} // namespace vpk::VP_CLASS_NS::iir

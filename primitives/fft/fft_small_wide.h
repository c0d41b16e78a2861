// Unrolled small-order FFT kernels of classes 2 to 5 (complex and real, both directions), written once:
// every size is a composition of fixed-size steps that the compiler flattens into straight-line code. One
// arithmetic sequence for both classes keeps their results identical bit for bit; only where a scaled
// complex kernel applies its factor differs by class. Float32 throughout, every operation rounded on its
// own (no fused multiply-add).
#pragma once

#include <array>
#include <cstdint>

#include "fft/fft_common.h"
#include "simd/vec.h"

namespace vpk::wide::small
{
namespace
{
// W64^j = cos(2 pi j / 64) - i sin(2 pi j / 64), each part the float32 nearest the exact value.
constexpr float kCos64[64] = {0x1.0000000000000p+0f,
                              0x1.fd88da0000000p-1f,
                              0x1.f6297c0000000p-1f,
                              0x1.e9f4160000000p-1f,
                              0x1.d906bc0000000p-1f,
                              0x1.c38b300000000p-1f,
                              0x1.a9b6620000000p-1f,
                              0x1.8bc8060000000p-1f,
                              0x1.6a09e60000000p-1f,
                              0x1.44cf320000000p-1f,
                              0x1.1c73b40000000p-1f,
                              0x1.e2b5d40000000p-2f,
                              0x1.87de2a0000000p-2f,
                              0x1.2940620000000p-2f,
                              0x1.8f8b840000000p-3f,
                              0x1.917a6c0000000p-4f,
                              0x0.0p+0f,
                              -0x1.917a6c0000000p-4f,
                              -0x1.8f8b840000000p-3f,
                              -0x1.2940620000000p-2f,
                              -0x1.87de2a0000000p-2f,
                              -0x1.e2b5d40000000p-2f,
                              -0x1.1c73b40000000p-1f,
                              -0x1.44cf320000000p-1f,
                              -0x1.6a09e60000000p-1f,
                              -0x1.8bc8060000000p-1f,
                              -0x1.a9b6620000000p-1f,
                              -0x1.c38b300000000p-1f,
                              -0x1.d906bc0000000p-1f,
                              -0x1.e9f4160000000p-1f,
                              -0x1.f6297c0000000p-1f,
                              -0x1.fd88da0000000p-1f,
                              -0x1.0000000000000p+0f,
                              -0x1.fd88da0000000p-1f,
                              -0x1.f6297c0000000p-1f,
                              -0x1.e9f4160000000p-1f,
                              -0x1.d906bc0000000p-1f,
                              -0x1.c38b300000000p-1f,
                              -0x1.a9b6620000000p-1f,
                              -0x1.8bc8060000000p-1f,
                              -0x1.6a09e60000000p-1f,
                              -0x1.44cf320000000p-1f,
                              -0x1.1c73b40000000p-1f,
                              -0x1.e2b5d40000000p-2f,
                              -0x1.87de2a0000000p-2f,
                              -0x1.2940620000000p-2f,
                              -0x1.8f8b840000000p-3f,
                              -0x1.917a6c0000000p-4f,
                              0x0.0p+0f,
                              0x1.917a6c0000000p-4f,
                              0x1.8f8b840000000p-3f,
                              0x1.2940620000000p-2f,
                              0x1.87de2a0000000p-2f,
                              0x1.e2b5d40000000p-2f,
                              0x1.1c73b40000000p-1f,
                              0x1.44cf320000000p-1f,
                              0x1.6a09e60000000p-1f,
                              0x1.8bc8060000000p-1f,
                              0x1.a9b6620000000p-1f,
                              0x1.c38b300000000p-1f,
                              0x1.d906bc0000000p-1f,
                              0x1.e9f4160000000p-1f,
                              0x1.f6297c0000000p-1f,
                              0x1.fd88da0000000p-1f};
// sin(2 pi j / 64) = cos(2 pi (j - 16) / 64): the cosine list a quarter period on.
constexpr auto kSin64 = []
{
    std::array<float, 64> t{};
    for (int j = 0; j < 64; ++j)
        t[j] = kCos64[(j + 48) & 63];
    return t;
}();

struct Cx
{
    float re, im;
};

enum class Dir
{
    Forward, // exp(-2 pi i jk / N)
    Inverse  // exp(+2 pi i jk / N)
};

inline Cx add(Cx a, Cx b)
{
    return {a.re + b.re, a.im + b.im};
}
inline Cx sub(Cx a, Cx b)
{
    return {a.re - b.re, a.im - b.im};
}
inline Cx conj(Cx z)
{
    return {z.re, -z.im};
}
inline Cx scale(Cx z, float f)
{
    return {z.re * f, z.im * f};
}
// (-i) z forward, (+i) z inverse: parts exchanged and one sign flipped, never a product.
template <Dir D> inline Cx quarterTurn(Cx z)
{
    if constexpr (D == Dir::Forward)
        return {z.im, -z.re};
    else
        return {-z.im, z.re};
}
// z W64^j with W = c - i s forward, its conjugate inverse: (a c + b s, b c - a s) or (a c - b s, b c + a s).
template <Dir D> inline Cx twiddle64(Cx z, int j)
{
    const float c = kCos64[j & 63], s = kSin64[j & 63];
    if constexpr (D == Dir::Forward)
        return {z.re * c + z.im * s, z.im * c - z.re * s};
    else
        return {z.re * c - z.im * s, z.im * c + z.re * s};
}
// The odd eighth turns share sqrt(1/2): the sum and the difference of the parts are multiplied by it.
// Forward: z W8 = ((a + b) h, (b - a) h), z W8^3 = ((a - b) (-h), (a + b) (-h)).
// Inverse: z (1 + i) h = ((a - b) h, (a + b) h), z (-1 + i) h = ((a + b) (-h), (a - b) h).
template <Dir D> inline Cx eighthTurn(Cx z)
{
    if constexpr (D == Dir::Forward)
        return {(z.re + z.im) * kSqrtHalfNearest, (z.im - z.re) * kSqrtHalfNearest};
    else
        return {(z.re - z.im) * kSqrtHalfNearest, (z.re + z.im) * kSqrtHalfNearest};
}
template <Dir D> inline Cx threeEighthsTurn(Cx z)
{
    if constexpr (D == Dir::Forward)
        return {(z.re - z.im) * -kSqrtHalfNearest, (z.re + z.im) * -kSqrtHalfNearest};
    else
        return {(z.re + z.im) * -kSqrtHalfNearest, (z.re - z.im) * kSqrtHalfNearest};
}

// ---- Four (or, on class 5, eight) values at once: real parts in one vector, imaginary parts in another.
// Every lane runs exactly the scalar operations above on its own value, so both forms give the same bits.
using V4 = vpk::VP_CLASS_NS::V4f;

template <class V> struct CxOf
{
    V re, im;
};
using CxV = CxOf<V4>;

template <class V> inline V negate(V v)
{
    // A sign flip like the scalar negation (0 - v would turn -0 into +0).
    return bitXor(v, V::splatBits(0x80000000u));
}
template <class V> inline CxOf<V> add(CxOf<V> a, CxOf<V> b)
{
    return {a.re + b.re, a.im + b.im};
}
template <class V> inline CxOf<V> sub(CxOf<V> a, CxOf<V> b)
{
    return {a.re - b.re, a.im - b.im};
}
template <class V> inline CxOf<V> scale(CxOf<V> z, float f)
{
    const V v = V::broadcast(f);
    return {z.re * v, z.im * v};
}
template <Dir D, class V> inline CxOf<V> quarterTurn(CxOf<V> z)
{
    if constexpr (D == Dir::Forward)
        return {z.im, negate(z.re)};
    else
        return {negate(z.im), z.re};
}
template <Dir D, class V> inline CxOf<V> eighthTurn(CxOf<V> z)
{
    const V h = V::broadcast(kSqrtHalfNearest);
    if constexpr (D == Dir::Forward)
        return {(z.re + z.im) * h, (z.im - z.re) * h};
    else
        return {(z.re - z.im) * h, (z.re + z.im) * h};
}
template <Dir D, class V> inline CxOf<V> threeEighthsTurn(CxOf<V> z)
{
    const V h = V::broadcast(kSqrtHalfNearest), mh = V::broadcast(-kSqrtHalfNearest);
    if constexpr (D == Dir::Forward)
        return {(z.re - z.im) * mh, (z.re + z.im) * mh};
    else
        return {(z.re + z.im) * mh, (z.re - z.im) * h};
}
// v times the twiddle (c, s) lane by lane, as twiddle64 does on one value.
template <Dir D, class V> inline CxOf<V> twiddleLanes(CxOf<V> v, V c, V s)
{
    if constexpr (D == Dir::Forward)
        return {v.re * c + v.im * s, v.im * c - v.re * s};
    else
        return {v.re * c - v.im * s, v.im * c + v.re * s};
}

using vpk::ScaleAt;

// Four-point closed form on x[0], x[s], x[2s], x[3s], results to y[0], y[t], y[2t], y[3t].
// Written over the value type: Cx, or CxV (lane k the same operations as the scalar code on value k).
template <Dir D, ScaleAt S, class C> inline void dft4(const C* x, int s, C* y, int t, float f)
{
    C a = add(x[0], x[2 * s]), b = add(x[s], x[3 * s]);
    C c = sub(x[0], x[2 * s]), d = quarterTurn<D>(sub(x[s], x[3 * s]));
    if constexpr (S == ScaleAt::Middle)
    {
        a = scale(a, f);
        b = scale(b, f);
        c = scale(c, f);
        d = scale(d, f);
    }
    y[0] = add(a, b);
    y[t] = add(c, d);
    y[2 * t] = sub(a, b);
    y[3 * t] = sub(c, d);
}

// Eight-point transform of x[0], x[s], ..., x[7s] to y[0], y[t], ..., y[7t]: one radix-2 stage with the
// eighth-turn factors, then the four-point closed form on the sums (even outputs) and the turned
// differences (odd outputs).
template <Dir D, class C> inline void dft8(const C* x, int s, C* y, int t)
{
    C v[4], w[4];
    for (int n = 0; n < 4; ++n)
    {
        v[n] = add(x[n * s], x[(n + 4) * s]);
        w[n] = sub(x[n * s], x[(n + 4) * s]);
    }
    w[1] = eighthTurn<D>(w[1]);
    w[2] = quarterTurn<D>(w[2]);
    w[3] = threeEighthsTurn<D>(w[3]);
    dft4<D, ScaleAt::None>(v, 1, y, 2 * t, 1.0f);
    dft4<D, ScaleAt::None>(w, 1, y + t, 2 * t, 1.0f);
}

// N-point transform, N = 4 .. 64, from x to y (both N values, disjoint).
template <int N, Dir D, ScaleAt S> inline void transform(const Cx* in, Cx* y, float f)
{
    constexpr ScaleAt kInner = S == ScaleAt::Middle ? ScaleAt::Middle : ScaleAt::None;
    Cx xs[N];
    const Cx* x = in;
    if constexpr (S == ScaleAt::Inputs)
    {
        for (int n = 0; n < N; ++n)
            xs[n] = scale(in[n], f);
        x = xs;
    }
    if constexpr (N == 4)
        dft4<D, kInner>(x, 1, y, 1, f);
    else if constexpr (N == 64)
    {
        // Radix-8 stage with twiddles, then eight transforms of eight points.
        Cx z[64];
        for (int n = 0; n < 8; ++n)
            dft8<D>(x + n, 8, z + n, 8); // z[8q + n] = y_q[n]
        for (int q = 1; q < 8; ++q)
            for (int n = 1; n < 8; ++n)
                z[8 * q + n] = twiddle64<D>(z[8 * q + n], q * n);
        for (int q = 0; q < 8; ++q)
            dft8<D>(z + 8 * q, 1, y + q, 8);
    }
    else
    {
        // Radix-4 stage with twiddles, then four transforms of N/4 points.
        constexpr int Q = N / 4;
        Cx z[N];
        for (int n = 0; n < Q; ++n)
        {
            const Cx a = x[n], b = x[n + Q], c = x[n + 2 * Q], d = x[n + 3 * Q];
            const Cx ac = add(a, c), bd = add(b, d);
            const Cx am = sub(a, c), bm = quarterTurn<D>(sub(b, d));
            z[n] = add(ac, bd);
            z[2 * Q + n] = sub(ac, bd);
            z[Q + n] = add(am, bm);
            z[3 * Q + n] = sub(am, bm);
        }
        for (int q = 1; q < 4; ++q)
            for (int n = 1; n < Q; ++n)
                z[q * Q + n] = twiddle64<D>(z[q * Q + n], q * n * (64 / N));
        for (int q = 0; q < 4; ++q)
        {
            const Cx* zq = z + q * Q;
            if constexpr (Q == 2)
            {
                y[q] = add(zq[0], zq[1]);
                y[4 + q] = sub(zq[0], zq[1]);
            }
            else if constexpr (Q == 4)
                dft4<D, kInner>(zq, 1, y + q, 4, f);
            else
                dft8<D>(zq, 1, y + q, 4);
        }
    }
    if constexpr (S == ScaleAt::Outputs)
        for (int n = 0; n < N; ++n)
            y[n] = scale(y[n], f);
}

// W_N^(q n) for q = 1 .. 3 and n = 0 .. N/4-1, four n per row.
template <int N> struct SplitTwiddles
{
    alignas(16) float cs[3][N / 16][4];
    alignas(16) float sn[3][N / 16][4];
};
template <int N> constexpr SplitTwiddles<N> makeSplitTwiddles()
{
    SplitTwiddles<N> t{};
    for (int q = 1; q < 4; ++q)
        for (int n = 0; n < N / 4; ++n)
        {
            const int j = (q * n * (64 / N)) & 63;
            t.cs[q - 1][n / 4][n % 4] = kCos64[j];
            t.sn[q - 1][n / 4][n % 4] = kSin64[j];
        }
    return t;
}
template <int N> constexpr SplitTwiddles<N> kTwiddles = makeSplitTwiddles<N>();

// The 16- and 32-point transforms on split vectors, straight from and to the interleaved arrays: the
// radix-4 stage runs four n at once (lanes n), the twiddles leave the n = 0 lane as it is (a product by
// (1, 0) would change -0 and infinities), a 4 x 4 transpose puts q in the lanes, and the last stage's
// outputs y[4k + q] are then four consecutive values.
template <int N, Dir D, ScaleAt S> inline void transformSplit(const float* src, float* dst, float f)
{
    using namespace vpk::VP_CLASS_NS;
    constexpr ScaleAt kInner = S == ScaleAt::Middle ? ScaleAt::Middle : ScaleAt::None;
    constexpr int Q = N / 4, G = Q / 4; // G groups of four n per quarter
    CxV x[4][G];
    for (int j = 0; j < 4; ++j)
        for (int g = 0; g < G; ++g)
        {
            const float* p = src + 2 * (j * Q + 4 * g);
            const V4 lo = V4::loadu(p), hi = V4::loadu(p + 4);
            x[j][g] = {evenLanes(lo, hi), oddLanes(lo, hi)};
            if constexpr (S == ScaleAt::Inputs)
                x[j][g] = scale(x[j][g], f);
        }
    CxV z[4][G];
    for (int g = 0; g < G; ++g)
    {
        const CxV a = x[0][g], b = x[1][g], c = x[2][g], d = x[3][g];
        const CxV ac = add(a, c), bd = add(b, d);
        const CxV am = sub(a, c), bm = quarterTurn<D>(sub(b, d));
        z[0][g] = add(ac, bd);
        z[2][g] = sub(ac, bd);
        z[1][g] = add(am, bm);
        z[3][g] = sub(am, bm);
    }
    const V4 keepLane0 = asFloats(V4i::lane0Only(-1));
    for (int q = 1; q < 4; ++q)
        for (int g = 0; g < G; ++g)
        {
            const V4 c = V4::load(kTwiddles<N>.cs[q - 1][g]), s = V4::load(kTwiddles<N>.sn[q - 1][g]);
            const CxV v = z[q][g];
            CxV w = twiddleLanes<D>(v, c, s);
            if (g == 0)
                w = {select(keepLane0, v.re, w.re), select(keepLane0, v.im, w.im)};
            z[q][g] = w;
        }
    // t[n] = (z_0[n], z_1[n], z_2[n], z_3[n]): the last stage's inputs with q in the lanes.
    CxV t[Q];
    for (int g = 0; g < G; ++g)
    {
        V4 r0 = z[0][g].re, r1 = z[1][g].re, r2 = z[2][g].re, r3 = z[3][g].re;
        V4 i0 = z[0][g].im, i1 = z[1][g].im, i2 = z[2][g].im, i3 = z[3][g].im;
        transpose(r0, r1, r2, r3);
        transpose(i0, i1, i2, i3);
        t[4 * g] = {r0, i0};
        t[4 * g + 1] = {r1, i1};
        t[4 * g + 2] = {r2, i2};
        t[4 * g + 3] = {r3, i3};
    }
    CxV y[Q];
    if constexpr (Q == 4)
        dft4<D, kInner>(t, 1, y, 1, f);
    else
        dft8<D>(t, 1, y, 1);
    for (int k = 0; k < Q; ++k)
    {
        if constexpr (S == ScaleAt::Outputs)
            y[k] = scale(y[k], f);
        interleaveLo(y[k].re, y[k].im).storeu(dst + 8 * k);
        interleaveHi(y[k].re, y[k].im).storeu(dst + 8 * k + 4);
    }
}

#if defined(__AVX__)
using V8 = vpk::VP_CLASS_NS::V8f;
using CxW = CxOf<V8>;

// The order of n in the lanes after the even/odd split of two eight-float loads (the split works inside
// each 128-bit half): lane l holds value kLaneOf64[l]. The 64-point kernel keeps n in this order through
// its first stage, and q in the same order through its second, which lets each output register be stored
// after one interleave within the halves.
inline constexpr int kLaneOf64[8] = {0, 1, 4, 5, 2, 3, 6, 7};

// W64^(q n) for q = 1 .. 7, lanes n in the order above.
struct Split64Twiddles
{
    alignas(32) float cs[7][8];
    alignas(32) float sn[7][8];
};
constexpr Split64Twiddles makeSplit64Twiddles()
{
    Split64Twiddles t{};
    for (int q = 1; q < 8; ++q)
        for (int l = 0; l < 8; ++l)
        {
            t.cs[q - 1][l] = kCos64[(q * kLaneOf64[l]) & 63];
            t.sn[q - 1][l] = kSin64[(q * kLaneOf64[l]) & 63];
        }
    return t;
}
constexpr Split64Twiddles kTwiddles64 = makeSplit64Twiddles();

// The 64-point transform on eight-lane vectors: the radix-8 stage on all eight n at once, the twiddles
// (the n = 0 lane kept: a product by (1, 0) would change -0 and infinities), an 8 x 8 transpose of the real
// and of the imaginary parts to put q in the lanes, then the eight-point transforms of the eight q at once.
template <Dir D, ScaleAt S> inline void transformSplit64(const float* src, float* dst, float f)
{
    using namespace vpk::VP_CLASS_NS;
    static_assert(S != ScaleAt::Middle, "the 64-point transform has no four-point middle to scale");
    CxW x[8], w[8];
    for (int j = 0; j < 8; ++j)
    {
        const V8 lo = V8::loadu(src + 16 * j), hi = V8::loadu(src + 16 * j + 8);
        x[j] = {evenLanes(lo, hi), oddLanes(lo, hi)};
        if constexpr (S == ScaleAt::Inputs)
            x[j] = scale(x[j], f);
    }
    dft8<D>(x, 1, w, 1);
    // Rows in the lane order of q that the transpose hands on.
    V8 re[8], im[8];
    for (int l = 0; l < 8; ++l)
    {
        const int q = kLaneOf64[l];
        CxW z = w[q];
        if (q != 0)
        {
            const CxW r =
                twiddleLanes<D>(z, V8::load(kTwiddles64.cs[q - 1]), V8::load(kTwiddles64.sn[q - 1]));
            z = {blend<1>(r.re, z.re), blend<1>(r.im, z.im)};
        }
        re[l] = z.re;
        im[l] = z.im;
    }
    transpose(re);
    transpose(im);
    CxW t[8], y[8]; // t[n]: lanes q
    for (int l = 0; l < 8; ++l)
        t[kLaneOf64[l]] = {re[l], im[l]};
    dft8<D>(t, 1, y, 1);
    for (int k = 0; k < 8; ++k)
    {
        if constexpr (S == ScaleAt::Outputs)
            y[k] = scale(y[k], f);
        interleaveLo(y[k].re, y[k].im).storeu(dst + 16 * k);
        interleaveHi(y[k].re, y[k].im).storeu(dst + 16 * k + 8);
    }
}
#endif

// Complex kernel entry: interleaved values, any float alignment, in place or not (the input is read whole
// before the first store).
template <int N, Dir D, ScaleAt S> inline void complexKernel(const float* src, float* dst, float f)
{
    if constexpr (N == 16 || N == 32)
    {
        transformSplit<N, D, S>(src, dst, f);
        return;
    }
#if defined(__AVX__)
    if constexpr (N == 64 && S != ScaleAt::Middle)
    {
        transformSplit64<D, S>(src, dst, f);
        return;
    }
#endif
    Cx in[N], out[N];
    for (int n = 0; n < N; ++n)
        in[n] = {src[2 * n], src[2 * n + 1]};
    transform<N, D, S>(in, out, f);
    for (int n = 0; n < N; ++n)
    {
        dst[2 * n] = out[n].re;
        dst[2 * n + 1] = out[n].im;
    }
}

// ---- Real forward: radix-2 decimation in frequency on real data.

// X[0], X[M/2] and bins[k] = X[k] (k = 1 .. M/2-1) of M >= 4 real points, from their first-stage values
// s_n = x_n + x_(n+M/2) and d_n = x_n - x_(n+M/2). The even bins are the real transform of the s_n one
// order lower; the odd bins X[m] = sum d_n W_M^(n m) pair d_n with d_(n+M/4) as a_n = d_n - i d_(n+M/4),
// turn a_n by W_M^n and take the M/4-point transform B: B[j] = X[1 + 4j] below M/2, the conjugate of
// X[M - 1 - 4j] above.
template <int M> inline void realFromHalves(const float* s, const float* d, float& x0, float& xh, Cx* bins)
{
    if constexpr (M == 4)
    {
        x0 = s[0] + s[1];
        xh = s[0] - s[1];
        bins[1] = {d[0], 0.0f - d[1]};
    }
    else
    {
        constexpr int H = M / 2, Q = M / 4;
        float es[Q], ed[Q];
        for (int n = 0; n < Q; ++n)
        {
            es[n] = s[n] + s[n + Q];
            ed[n] = s[n] - s[n + Q];
        }
        Cx even[Q];
        realFromHalves<H>(es, ed, x0, xh, even);
        for (int k = 1; k < Q; ++k)
            bins[2 * k] = even[k];

        Cx a[Q], b[Q];
        a[0] = {d[0], -d[Q]};
        for (int n = 1; n < Q; ++n)
        {
            if (2 * n == Q)
                a[n] = {(d[n] - d[n + Q]) * kSqrtHalfNearest, (d[n] + d[n + Q]) * -kSqrtHalfNearest};
            else
            {
                const float c = kCos64[n * (64 / M)], sn = kSin64[n * (64 / M)];
                a[n] = {d[n] * c - d[n + Q] * sn, d[n] * -sn - d[n + Q] * c};
            }
        }
        if constexpr (Q == 2)
        {
            b[0] = add(a[0], a[1]);
            b[1] = sub(a[0], a[1]);
        }
        else if constexpr (Q == 4)
            dft4<Dir::Forward, ScaleAt::None>(a, 1, b, 1, 1.0f);
        else
            dft8<Dir::Forward>(a, 1, b, 1);
        for (int j = 0; j < Q; ++j)
        {
            const int m = 1 + 4 * j;
            if (m < H)
                bins[m] = b[j];
            else
                bins[M - m] = conj(b[j]);
        }
    }
}

// Real forward kernel: M samples to the packed half spectrum (X[0], X[M/2], then X[1] .. X[M/2-1]).
// The scaled form multiplies the first-stage values by the factor.
template <int M, bool Scaled> inline void realForwardKernel(const float* src, float* dst, float f)
{
    constexpr int H = M / 2;
    if constexpr (M == 4)
    {
        float t = src[0] + src[2], u = src[1] + src[3], c = src[0] - src[2], e = src[3] - src[1];
        if constexpr (Scaled)
        {
            t = t * f;
            u = u * f;
            c = c * f;
            e = e * f;
        }
        dst[0] = t + u;
        dst[1] = t - u;
        dst[2] = c;
        dst[3] = e;
    }
    else
    {
        float s[H], d[H];
        for (int n = 0; n < H; ++n)
        {
            s[n] = src[n] + src[n + H];
            d[n] = src[n] - src[n + H];
            if constexpr (Scaled)
            {
                s[n] = s[n] * f;
                d[n] = d[n] * f;
            }
        }
        float x0, xh;
        Cx bins[H];
        realFromHalves<M>(s, d, x0, xh, bins);
        dst[0] = x0;
        dst[1] = xh;
        for (int k = 1; k < H; ++k)
        {
            dst[2 * k] = bins[k].re;
            dst[2 * k + 1] = bins[k].im;
        }
    }
}

// ---- Real inverse: the even outputs are the M/2-point inverse of Y[k] = X[k] + X[k + M/2], the odd
// outputs that of Z[k] = (X[k] - X[k + M/2]) e^(+2 pi i k / M); both are Hermitian, and X[k + M/2] is the
// conjugate of X[M/2 - k], so every value comes from two packed bins.

// x[0 .. M-1] from X[0] = r0, X[M/2] = rh, bins[k] = X[k]. Scaled: the first sums and differences (the
// values of Y and Z before Z is turned) are multiplied by the factor.
template <int M, bool Scaled>
inline void realInverseFrom(float r0, float rh, const Cx* bins, float* x, float f)
{
    if constexpr (M == 4)
    {
        float a = r0 + rh, b = r0 - rh, re2 = bins[1].re + bins[1].re, im2 = bins[1].im + bins[1].im;
        if constexpr (Scaled)
        {
            a = a * f;
            b = b * f;
            re2 = re2 * f;
            im2 = im2 * f;
        }
        x[0] = a + re2;
        x[2] = a - re2;
        x[1] = b - im2;
        x[3] = b + im2;
    }
    else
    {
        constexpr int H = M / 2, Q = M / 4;
        float y0 = r0 + rh, yh = bins[Q].re + bins[Q].re;
        float z0 = r0 - rh, zh = -(bins[Q].im + bins[Q].im);
        Cx yb[Q], zb[Q];
        for (int k = 1; k < Q; ++k)
        {
            yb[k] = add(bins[k], conj(bins[H - k]));
            zb[k] = sub(bins[k], conj(bins[H - k]));
        }
        if constexpr (Scaled)
        {
            y0 = y0 * f;
            yh = yh * f;
            z0 = z0 * f;
            zh = zh * f;
            for (int k = 1; k < Q; ++k)
            {
                yb[k] = scale(yb[k], f);
                zb[k] = scale(zb[k], f);
            }
        }
        for (int k = 1; k < Q; ++k)
            zb[k] =
                2 * k == Q ? eighthTurn<Dir::Inverse>(zb[k]) : twiddle64<Dir::Inverse>(zb[k], k * (64 / M));
        float xe[H], xo[H];
        realInverseFrom<H, false>(y0, yh, yb, xe, 1.0f);
        realInverseFrom<H, false>(z0, zh, zb, xo, 1.0f);
        for (int t = 0; t < H; ++t)
        {
            x[2 * t] = xe[t];
            x[2 * t + 1] = xo[t];
        }
    }
}

// Real inverse kernel: the packed half spectrum of M points to M samples (times M, or times the factor).
template <int M, bool Scaled> inline void realInverseKernel(const float* src, float* dst, float f)
{
    constexpr int H = M / 2;
    Cx bins[H];
    for (int k = 1; k < H; ++k)
        bins[k] = {src[2 * k], src[2 * k + 1]};
    float x[M];
    realInverseFrom<M, Scaled>(src[0], src[1], bins, x, f);
    for (int t = 0; t < M; ++t)
        dst[t] = x[t];
}
} // namespace
} // namespace vpk::wide::small

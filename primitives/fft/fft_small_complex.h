// The unrolled complex kernels of classes 2 to 5: 4 to 64 points on scalars, 16 and 32 points on four-lane
// vectors, 64 points on eight-lane vectors (class 5).
#pragma once

#include "fft/fft_small_steps.h"

namespace vpk::VP_CLASS_NS::small
{
namespace
{
// N-point transform, N = 4 .. 64, from x to y (both N values, disjoint).
template <int N, Dir D, ScaleAt S> inline void transform(const Cx1* in, Cx1* y, float f)
{
    constexpr ScaleAt kInner = S == ScaleAt::Middle ? ScaleAt::Middle : ScaleAt::None;
    Cx1 xs[N];
    const Cx1* x = in;
    if constexpr (S == ScaleAt::Inputs)
    {
        for (int n = 0; n < N; ++n)
            xs[n] = scale(in[n], f);
        x = xs;
    }
    if constexpr (N == 4)
        dft4At<D, kInner>(x, 1, y, 1, f);
    else if constexpr (N == 64)
    {
        // Radix-8 stage with twiddles, then eight transforms of eight points.
        Cx1 z[64];
        for (int n = 0; n < 8; ++n)
            dft8At<D>(x + n, 8, z + n, 8); // z[8q + n] = y_q[n]
        for (int q = 1; q < 8; ++q)
            for (int n = 1; n < 8; ++n)
                z[8 * q + n] = twiddle64<D>(z[8 * q + n], q * n);
        for (int q = 0; q < 8; ++q)
            dft8At<D>(z + 8 * q, 1, y + q, 8);
    }
    else
    {
        // Radix-4 stage with twiddles, then four transforms of N/4 points.
        constexpr int Q = N / 4;
        Cx1 z[N];
        for (int n = 0; n < Q; ++n)
        {
            dft4<kInv<D>, Quarter::Turn>(x[n], x[n + Q], x[n + 2 * Q], x[n + 3 * Q], z[n], z[Q + n],
                                         z[2 * Q + n], z[3 * Q + n]);
        }
        for (int q = 1; q < 4; ++q)
            for (int n = 1; n < Q; ++n)
                z[q * Q + n] = twiddle64<D>(z[q * Q + n], q * n * (64 / N));
        for (int q = 0; q < 4; ++q)
        {
            const Cx1* zq = z + q * Q;
            if constexpr (Q == 2)
            {
                y[q] = zq[0] + zq[1];
                y[4 + q] = zq[0] - zq[1];
            }
            else if constexpr (Q == 4)
                dft4At<D, kInner>(zq, 1, y + q, 4, f);
            else
                dft8At<D>(zq, 1, y + q, 4);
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
        dft4<kInv<D>, Quarter::Turn>(x[0][g], x[1][g], x[2][g], x[3][g], z[0][g], z[1][g], z[2][g], z[3][g]);
    }
    const V4 keepLane0 = asFloats(V4i::lane0Only(-1));
    for (int q = 1; q < 4; ++q)
        for (int g = 0; g < G; ++g)
        {
            const V4 c = V4::load(kTwiddles<N>.cs[q - 1][g]), s = V4::load(kTwiddles<N>.sn[q - 1][g]);
            const CxV v = z[q][g];
            CxV w = twiddleCosSin<kInv<D>>(v, c, s);
            if (g == 0)
                w = {select(keepLane0, v.r, w.r), select(keepLane0, v.i, w.i)};
            z[q][g] = w;
        }
    // t[n] = (z_0[n], z_1[n], z_2[n], z_3[n]): the last stage's inputs with q in the lanes.
    CxV t[Q];
    for (int g = 0; g < G; ++g)
    {
        V4 r0 = z[0][g].r, r1 = z[1][g].r, r2 = z[2][g].r, r3 = z[3][g].r;
        V4 i0 = z[0][g].i, i1 = z[1][g].i, i2 = z[2][g].i, i3 = z[3][g].i;
        transpose(r0, r1, r2, r3);
        transpose(i0, i1, i2, i3);
        t[4 * g] = {r0, i0};
        t[4 * g + 1] = {r1, i1};
        t[4 * g + 2] = {r2, i2};
        t[4 * g + 3] = {r3, i3};
    }
    CxV y[Q];
    if constexpr (Q == 4)
        dft4At<D, kInner>(t, 1, y, 1, f);
    else
        dft8At<D>(t, 1, y, 1);
    for (int k = 0; k < Q; ++k)
    {
        if constexpr (S == ScaleAt::Outputs)
            y[k] = scale(y[k], f);
        interleaveLo(y[k].r, y[k].i).storeu(dst + 8 * k);
        interleaveHi(y[k].r, y[k].i).storeu(dst + 8 * k + 4);
    }
}

#if defined(__AVX__)
using V8 = V8f;
using CxW = Cx<V8>;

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
    static_assert(S != ScaleAt::Middle, "the 64-point transform has no four-point middle to scale");
    CxW x[8], w[8];
    for (int j = 0; j < 8; ++j)
    {
        const V8 lo = V8::loadu(src + 16 * j), hi = V8::loadu(src + 16 * j + 8);
        x[j] = {evenLanes(lo, hi), oddLanes(lo, hi)};
        if constexpr (S == ScaleAt::Inputs)
            x[j] = scale(x[j], f);
    }
    dft8At<D>(x, 1, w, 1);
    // Rows in the lane order of q that the transpose hands on.
    V8 re[8], im[8];
    for (int l = 0; l < 8; ++l)
    {
        const int q = kLaneOf64[l];
        CxW z = w[q];
        if (q != 0)
        {
            const CxW r =
                twiddleCosSin<kInv<D>>(z, V8::load(kTwiddles64.cs[q - 1]), V8::load(kTwiddles64.sn[q - 1]));
            z = {blend<1>(r.r, z.r), blend<1>(r.i, z.i)};
        }
        re[l] = z.r;
        im[l] = z.i;
    }
    transpose(re);
    transpose(im);
    CxW t[8], y[8]; // t[n]: lanes q
    for (int l = 0; l < 8; ++l)
        t[kLaneOf64[l]] = {re[l], im[l]};
    dft8At<D>(t, 1, y, 1);
    for (int k = 0; k < 8; ++k)
    {
        if constexpr (S == ScaleAt::Outputs)
            y[k] = scale(y[k], f);
        interleaveLo(y[k].r, y[k].i).storeu(dst + 16 * k);
        interleaveHi(y[k].r, y[k].i).storeu(dst + 16 * k + 8);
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
    Cx1 in[N], out[N];
    for (int n = 0; n < N; ++n)
        in[n] = {src[2 * n], src[2 * n + 1]};
    transform<N, D, S>(in, out, f);
    for (int n = 0; n < N; ++n)
    {
        dst[2 * n] = out[n].r;
        dst[2 * n + 1] = out[n].i;
    }
}
} // namespace
} // namespace vpk::VP_CLASS_NS::small

// Unrolled small-order complex forward FFT kernels of classes 4 and 5, written once: every size is a
// composition of fixed-size steps that the compiler flattens into straight-line code. One arithmetic
// sequence for both classes keeps their results identical bit for bit; only where a scaled kernel applies
// its factor differs by class. Float32 throughout, every operation rounded on its own.
#pragma once

#include <cstdint>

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
constexpr float kSin64[64] = {0x0.0p+0f,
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
                              0x1.fd88da0000000p-1f,
                              0x1.0000000000000p+0f,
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
                              -0x1.917a6c0000000p-4f};
constexpr float kSqrtHalf = 0x1.6a09e60000000p-1f;

struct Cx
{
    float re, im;
};

inline Cx add(Cx a, Cx b)
{
    return {a.re + b.re, a.im + b.im};
}
inline Cx sub(Cx a, Cx b)
{
    return {a.re - b.re, a.im - b.im};
}
// (-i) z: parts exchanged, the new imaginary part negated.
inline Cx mulMinusI(Cx z)
{
    return {z.im, -z.re};
}
inline Cx scale(Cx z, float f)
{
    return {z.re * f, z.im * f};
}
// z W64^j with W = c - i s: (a c + b s, b c - a s).
inline Cx twiddle64(Cx z, int j)
{
    const float c = kCos64[j & 63], s = kSin64[j & 63];
    return {z.re * c + z.im * s, z.im * c - z.re * s};
}
// z W8 = ((a + b) sqrt(1/2), (b - a) sqrt(1/2)); z W8^3 = ((a - b) (-sqrt(1/2)), (a + b) (-sqrt(1/2))).
inline Cx mulW8(Cx z)
{
    return {(z.re + z.im) * kSqrtHalf, (z.im - z.re) * kSqrtHalf};
}
inline Cx mulW8Cubed(Cx z)
{
    return {(z.re - z.im) * -kSqrtHalf, (z.re + z.im) * -kSqrtHalf};
}

// Where a scaled kernel multiplies by its factor.
enum class ScaleAt
{
    None,
    Inputs,
    Middle, // between the two butterfly stages of the four-point transforms
    Outputs
};

// Four-point closed form on x[0], x[s], x[2s], x[3s], results to y[0], y[t], y[2t], y[3t].
template <ScaleAt S> inline void dft4(const Cx* x, int s, Cx* y, int t, float f)
{
    Cx a = add(x[0], x[2 * s]), b = add(x[s], x[3 * s]);
    Cx c = sub(x[0], x[2 * s]), d = mulMinusI(sub(x[s], x[3 * s]));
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
// W8 factors, then the four-point closed form on the sums (even outputs) and the turned differences (odd).
inline void dft8(const Cx* x, int s, Cx* y, int t)
{
    Cx v[4], w[4];
    for (int n = 0; n < 4; ++n)
    {
        v[n] = add(x[n * s], x[(n + 4) * s]);
        w[n] = sub(x[n * s], x[(n + 4) * s]);
    }
    w[1] = mulW8(w[1]);
    w[2] = mulMinusI(w[2]);
    w[3] = mulW8Cubed(w[3]);
    dft4<ScaleAt::None>(v, 1, y, 2 * t, 1.0f);
    dft4<ScaleAt::None>(w, 1, y + t, 2 * t, 1.0f);
}

// N-point forward transform, N = 4 .. 64, from x to y (both N values, disjoint).
template <int N, ScaleAt S> inline void forward(const Cx* in, Cx* y, float f)
{
    Cx xs[N];
    const Cx* x = in;
    if constexpr (S == ScaleAt::Inputs)
    {
        for (int n = 0; n < N; ++n)
            xs[n] = scale(in[n], f);
        x = xs;
    }
    if constexpr (N == 4)
        dft4<S == ScaleAt::Middle ? ScaleAt::Middle : ScaleAt::None>(x, 1, y, 1, f);
    else if constexpr (N == 64)
    {
        // Radix-8 stage with twiddles, then eight transforms of eight points.
        Cx z[64];
        for (int n = 0; n < 8; ++n)
            dft8(x + n, 8, z + n, 8); // z[8q + n] = y_q[n]
        for (int q = 1; q < 8; ++q)
            for (int n = 1; n < 8; ++n)
                z[8 * q + n] = twiddle64(z[8 * q + n], q * n);
        for (int q = 0; q < 8; ++q)
            dft8(z + 8 * q, 1, y + q, 8);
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
            const Cx am = sub(a, c), bm = mulMinusI(sub(b, d));
            z[n] = add(ac, bd);
            z[2 * Q + n] = sub(ac, bd);
            z[Q + n] = add(am, bm);
            z[3 * Q + n] = sub(am, bm);
        }
        for (int q = 1; q < 4; ++q)
            for (int n = 1; n < Q; ++n)
                z[q * Q + n] = twiddle64(z[q * Q + n], q * n * (64 / N));
        for (int q = 0; q < 4; ++q)
        {
            const Cx* zq = z + q * Q;
            if constexpr (Q == 2)
            {
                y[q] = add(zq[0], zq[1]);
                y[4 + q] = sub(zq[0], zq[1]);
            }
            else if constexpr (Q == 4)
                dft4<S == ScaleAt::Middle ? ScaleAt::Middle : ScaleAt::None>(zq, 1, y + q, 4, f);
            else
                dft8(zq, 1, y + q, 4);
        }
    }
    if constexpr (S == ScaleAt::Outputs)
        for (int n = 0; n < N; ++n)
            y[n] = scale(y[n], f);
}

// The kernel entry: any float alignment, in place or not (the input is read whole before the first store).
template <int N, ScaleAt S> inline void complexForward(const float* src, float* dst, float f)
{
    Cx in[N], out[N];
    for (int n = 0; n < N; ++n)
        in[n] = {src[2 * n], src[2 * n + 1]};
    forward<N, S>(in, out, f);
    for (int n = 0; n < N; ++n)
    {
        dst[2 * n] = out[n].re;
        dst[2 * n + 1] = out[n].im;
    }
}
} // namespace
} // namespace vpk::wide::small

// The unrolled real kernels of classes 2 to 5, both directions, on the packed half spectrum.
#pragma once

#include "fft/fft_small_steps.h"

namespace vpk::VP_CLASS_NS::small
{
namespace
{
// ---- Real forward: radix-2 decimation in frequency on real data.

// X[0], X[M/2] and bins[k] = X[k] (k = 1 .. M/2-1) of M >= 4 real points, from their first-stage values
// s_n = x_n + x_(n+M/2) and d_n = x_n - x_(n+M/2). The even bins are the real transform of the s_n one
// order lower; the odd bins X[m] = sum d_n W_M^(n m) pair d_n with d_(n+M/4) as a_n = d_n - i d_(n+M/4),
// turn a_n by W_M^n and take the M/4-point transform B: B[j] = X[1 + 4j] below M/2, the conjugate of
// X[M - 1 - 4j] above.
template <int M> inline void realFromHalves(const float* s, const float* d, float& x0, float& xh, Cx1* bins)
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
        Cx1 even[Q];
        realFromHalves<H>(es, ed, x0, xh, even);
        for (int k = 1; k < Q; ++k)
            bins[2 * k] = even[k];

        Cx1 a[Q], b[Q];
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
            b[0] = a[0] + a[1];
            b[1] = a[0] - a[1];
        }
        else if constexpr (Q == 4)
            dft4At<Dir::Forward, ScaleAt::None>(a, 1, b, 1, 1.0f);
        else
            dft8At<Dir::Forward>(a, 1, b, 1);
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
        Cx1 bins[H];
        realFromHalves<M>(s, d, x0, xh, bins);
        dst[0] = x0;
        dst[1] = xh;
        for (int k = 1; k < H; ++k)
        {
            dst[2 * k] = bins[k].r;
            dst[2 * k + 1] = bins[k].i;
        }
    }
}

// ---- Real inverse: the even outputs are the M/2-point inverse of Y[k] = X[k] + X[k + M/2], the odd
// outputs that of Z[k] = (X[k] - X[k + M/2]) e^(+2 pi i k / M); both are Hermitian, and X[k + M/2] is the
// conjugate of X[M/2 - k], so every value comes from two packed bins.

// x[0 .. M-1] from X[0] = r0, X[M/2] = rh, bins[k] = X[k]. Scaled: the first sums and differences (the
// values of Y and Z before Z is turned) are multiplied by the factor.
template <int M, bool Scaled>
inline void realInverseFrom(float r0, float rh, const Cx1* bins, float* x, float f)
{
    if constexpr (M == 4)
    {
        float a = r0 + rh, b = r0 - rh, re2 = bins[1].r + bins[1].r, im2 = bins[1].i + bins[1].i;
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
        float y0 = r0 + rh, yh = bins[Q].r + bins[Q].r;
        float z0 = r0 - rh, zh = -(bins[Q].i + bins[Q].i);
        Cx1 yb[Q], zb[Q];
        for (int k = 1; k < Q; ++k)
        {
            yb[k] = bins[k] + conj(bins[H - k]);
            zb[k] = bins[k] - conj(bins[H - k]);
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
            zb[k] = 2 * k == Q ? eighthTurn<true, kRot8, kHalf>(zb[k])
                               : twiddle64<Dir::Inverse>(zb[k], k * (64 / M));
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
    Cx1 bins[H];
    for (int k = 1; k < H; ++k)
        bins[k] = {src[2 * k], src[2 * k + 1]};
    float x[M];
    realInverseFrom<M, Scaled>(src[0], src[1], bins, x, f);
    for (int t = 0; t < M; ++t)
        dst[t] = x[t];
}
} // namespace
} // namespace vpk::VP_CLASS_NS::small

// Scalar models of the window algorithms, operation for operation: float64 start values from the runtime
// cosine, the recurrences and groupings of each kernel, and float32 weights rounded from them.
#pragma once

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "basic/kaiser_i0_coefficients.h"

namespace wintest
{
using Floats = std::vector<float>;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kFourPi = 12.566370614359172;

// Builds A*cos(k*theta), theta = 2*pi/(N-1), by recurrence instead of one cosine call per element,
// then multiplies elements k and N-1-k by the same float32 weight B - c[k]. With odd N the middle
// element has weight 1 and stays untouched. The angle divides by N-1, so N must be at least 3
// here.
inline Floats raisedCosine(Floats p, double A, double B, bool hann)
{
    const int32_t n = static_cast<int32_t>(p.size());
    const double c1 = std::cos(kTwoPi / (n - 1));
    // The Hann end weight is 0, and for N = 3 it is stored as +0 instead of multiplied in, so a
    // NaN at an end disappears. Longer arrays do multiply, and there NaN survives.
    if (hann && n == 3)
    {
        p[0] = p[2] = 0.0f;
        return p;
    }
    // Cosine is even, so a = A*cos(theta) is also the term before c[0], which lets the single-step
    // recurrence start at c[1]. z = 2*cos(2*theta) serves the two-step recurrence.
    const double a = A * c1, b = c1 + c1, z = 2.0 * std::cos(kFourPi / (n - 1));
    std::vector<double> c(static_cast<size_t>(n / 2 + 4));
    c[0] = A;
    c[1] = b * c[0] - a;
    c[2] = b * c[1] - c[0];
    c[3] = b * c[2] - c[1];
    // Stepping by two from c[4] on rounds differently from stepping by one, so the switch point is
    // part of the bit-exact result.
    for (size_t k = 4; k < c.size(); ++k)
        c[k] = z * c[k - 2] - c[k - 4];
    for (int32_t k = 0; k < n / 2; ++k)
    {
        const float w = static_cast<float>(B - c[static_cast<size_t>(k)]);
        p[static_cast<size_t>(k)] *= w;
        p[static_cast<size_t>(n - 1 - k)] *= w;
    }
    return p;
}

inline Floats hamming(Floats p)
{
    return raisedCosine(std::move(p), 0.46, 0.54, false);
}
inline Floats hann(Floats p)
{
    return raisedCosine(std::move(p), 0.5, 0.5, true);
}

// With c = 0.5*cos(theta*k), the double-angle identity turns the three-term formula into (0.5 +
// alpha) - c - 4*alpha*c^2, so a single cosine sequence is enough.
inline Floats blackman(Floats p, float alpha)
{
    const int32_t n = static_cast<int32_t>(p.size()), half = n / 2;
    const double c1 = std::cos(kTwoPi / (n - 1));
    if (n == 3)
    {
        p[0] = p[2] = 0.0f;
        return p;
    }
    const double a = 0.5 * c1, b = c1 + c1;
    std::vector<double> c(static_cast<size_t>(half + 4));
    c[0] = 0.5;
    c[1] = b * c[0] - a;
    for (size_t k = 2; k < c.size(); ++k)
        c[k] = b * c[k - 1] - c[k - 2];
    const float k1 = 0.5f + alpha, k2 = alpha * -4.0f;
    // The two groupings round differently, so the split must fall where the kernel leaves its
    // blocks of four: N = 23 gives half = 11, block order for k = 0..7 and tail order for 8..10.
    const int32_t blocks = half / 4 * 4;
    for (int32_t k = 0; k < half; ++k)
    {
        const float ck = static_cast<float>(c[static_cast<size_t>(k)]);
        float w;
        if (k < blocks)
            w = ((ck * ck) * k2) + (k1 - ck); // block order
        else
            w = (k1 - ck) + ((k2 * ck) * ck); // tail order
        p[static_cast<size_t>(k)] *= w;
        p[static_cast<size_t>(n - 1 - k)] *= w;
    }
    return p;
}

// Weights are k*s with s = 2/(N-1), kept as four running sums that each grow by 4*s. The
// accumulated rounding is deliberate model behaviour; computing k*s directly would give other
// bits.
inline Floats bartlett(Floats p)
{
    const int32_t n = static_cast<int32_t>(p.size()), half = n / 2;
    if (n == 3)
    {
        p[0] = p[2] = 0.0f;
        return p;
    }
    const float s = static_cast<float>(2.0 / (n - 1));
    float lanes[4] = {0.0f * s, 1.0f * s, 2.0f * s, 3.0f * s};
    int32_t k = 0;
    for (; half - k >= 4; k += 4)
    {
        for (int i = 0; i < 4; ++i)
        {
            p[static_cast<size_t>(k + i)] *= lanes[i];
            p[static_cast<size_t>(n - 1 - k - i)] *= lanes[i];
            lanes[i] += 4.0f * s;
        }
    }
    // After the blocks lanes[0] already holds the weight of the next k. For N = 13 the tail starts
    // at k = 4 with 4/6 and adds 1/6 per element.
    for (float w = lanes[0]; k < half; ++k, w += s)
    {
        p[static_cast<size_t>(k)] *= w;
        p[static_cast<size_t>(n - 1 - k)] *= w;
    }
    return p;
}

// Class 5: the ends stored, s divided in float32, and blocking by length and (long windows) by the
// addresses of element 1 and element N-1, which the caller passes as where.
inline Floats bartlettAvx(Floats p, uintptr_t where)
{
    // For even N, m is the last index of the first half; for odd N it is the middle, whose weight
    // is 1.
    const int32_t n = static_cast<int32_t>(p.size()), nm1 = n - 1, m = nm1 / 2;
    p[0] = 0.0f;
    const float s = 2.0f / static_cast<float>(nm1);
    p[static_cast<size_t>(n - 1)] = 0.0f;
    if (n == 3)
        return p;
    std::vector<float> front(static_cast<size_t>(m + 1)), back(static_cast<size_t>(m + 1));
    auto blocks = [&](std::vector<float>& w, int32_t lanes, int32_t lead)
    {
        // w[k] for k = 1..m: singles up to lead, then blocks of `lanes` per step (two of 8 when lanes is
        // 16), one optional 8-block, then singles; the weight after m-1 continues to w[m].
        float run = s;
        int32_t k = 1;
        for (; k <= lead; ++k, run += s)
            w[static_cast<size_t>(k)] = run;
        std::vector<float> v(static_cast<size_t>(lanes));
        // Without the 16-lane layout the lanes start at 1*s, which matches k = 1 only because
        // those callers pass a lead of 0.
        for (int32_t i = 0; i < lanes; ++i)
            v[static_cast<size_t>(i)] = lanes == 16
                                            ? (i < 8 ? run + static_cast<float>(i) * s
                                                     : (run + 8.0f * s) + static_cast<float>(i - 8) * s)
                                            : static_cast<float>(i + 1) * s;
        if (lanes > 1)
        {
            for (; k + lanes - 1 <= m - 1; k += lanes)
                for (int32_t i = 0; i < lanes; ++i)
                {
                    w[static_cast<size_t>(k + i)] = v[static_cast<size_t>(i)];
                    v[static_cast<size_t>(i)] += static_cast<float>(lanes) * s;
                }
            if (lanes == 16 && k + 7 <= m - 1)
            {
                for (int32_t i = 0; i < 8; ++i)
                {
                    w[static_cast<size_t>(k + i)] = v[static_cast<size_t>(i)];
                }
                v[0] += 8.0f * s;
                k += 8;
            }
            run = v[0];
        }
        for (; k <= m; ++k, run += s)
            w[static_cast<size_t>(k)] = run;
    };
    if (nm1 < 18)
        blocks(front, 1, 0);
    else if (nm1 < 576)
        blocks(front, 4, 0);
    else if (nm1 < 928)
        blocks(front, 8, 0);
    else
    {
        // Singles run until the front pointer reaches a 32-byte boundary. An array on such a
        // boundary has element 1 at offset 4, so f = 7 and blocks begin at element 8. An already
        // aligned element 1 takes eight singles, not none.
        const uintptr_t a1 = where + 4;
        const int32_t f = static_cast<int32_t>(((32 - (a1 & 31)) & 31) / 4);
        blocks(front, 16, f == 0 ? 8 : f);
        // The back half is walked downwards, so its lead counts the floats between the last
        // element and the boundary below it. Front and back can therefore round differently at the
        // same k.
        const uintptr_t aEnd = where + 4 * static_cast<uintptr_t>(nm1);
        blocks(back, 16, static_cast<int32_t>((aEnd & 31) / 4));
    }
    if (nm1 < 928)
        back = front;
    for (int32_t k = 1; k <= m - 1; ++k)
    {
        p[static_cast<size_t>(k)] *= front[static_cast<size_t>(k)];
        p[static_cast<size_t>(n - 1 - k)] *= back[static_cast<size_t>(k)];
    }
    // Even N has two middle elements, and both take the back weight.
    if (n % 2 == 0)
    {
        p[static_cast<size_t>(m)] *= back[static_cast<size_t>(m)];
        p[static_cast<size_t>(n - 1 - m)] *= back[static_cast<size_t>(m)];
    }
    return p;
}

// ---- Kaiser ----

inline double i0Double(double x)
{
    using namespace vpk::kaiser;
    // Callers pass a magnitude: a negative x would land in the small-argument polynomial however
    // large it is.
    if (x < i0Split)
    {
        const double t = x * 0.26666666666666666, y = t * t;
        double sum = i0Small[6];
        for (int i = 5; i >= 0; --i)
            sum = sum * y + i0Small[i];
        return sum;
    }
    const double u = i0Split / x;
    double p = i0Large[8];
    for (int i = 7; i >= 0; --i)
        p = p * u + i0Large[i];
    return (std::exp(x) / std::sqrt(x)) * p;
}

inline double normaliser(int32_t n, float alpha)
{
    // The product is rounded to float32 before halving; doing it in float64 could change the
    // normaliser's bits.
    const float b = static_cast<float>(n - 1) * alpha;
    return 1.0 / i0Double(std::fabs(0.5 * static_cast<double>(b)));
}

// One Newton step on the approximate reciprocal. The estimate's bits depend on the processor, so
// the model issues the same instruction instead of dividing.
inline float rcpRefined(float x)
{
    const float q = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
    return (2.0f - x * q) * q;
}

inline float kaiserWeight(float k, float nm1, float alpha, float g)
{
    // The argument is 0 at the ends and peaks in the middle at |alpha|*(N-1)/2, where I0 times g
    // comes to about 1.
    const float x = std::fabs(std::sqrt((nm1 - k) * k) * alpha);
    const float t = x * 0.26666668f, y = t * t;
    using namespace vpk::kaiser;
    float small = i0SmallF32.at[6];
    for (int i = 5; i >= 0; --i)
        small = small * y + i0SmallF32.at[i];
    if (x < i0SplitF32)
        return small * g;
    const float x0 = x == 0.0f ? 1.0f : x;
    const float u = rcpRefined(x0) * i0SplitF32;
    float large = i0LargeF32.at[8];
    for (int i = 7; i >= 0; --i)
        large = large * u + i0LargeF32.at[i];
    // Adding 1.5*2^23 rounds x*log2(e) to an integer held in the low mantissa bits. For x = 10,
    // 14.43 becomes n = 14, and pbits is the float 2^14.
    const float tr = x * 1.442695f + 12582912.0f;
    const float n = tr - 12582912.0f;
    uint32_t bits;
    std::memcpy(&bits, &tr, 4);
    const int32_t ni = static_cast<int16_t>(bits & 0xFFFF);
    const uint32_t pbits = (static_cast<uint32_t>(ni) << 23) + 0x3F800000u;
    float pow2;
    std::memcpy(&pow2, &pbits, 4);
    // ln 2 is subtracted in two parts, the first short enough for n times it to be exact; x = 10
    // leaves r = 0.296.
    const float r = (n * -0.693359375f + x) + n * 0.00021219444f;
    // A cubic-over-cubic rational approximation of e^r: 1.3444 for r = 0.296, and times 2^14 about
    // 22026, which is e^10.
    const float h = r * r + 10.0f;
    const float rh = r * (h + 50.0f), h12 = 12.0f * h;
    const float e = ((rh + h12) * rcpRefined(h12 - rh)) * pow2;
    float z = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x0)));
    z = ((3.0f - (z * z) * x) * z) * 0.5f;
    return ((z * e) * large) * g;
}

// avx selects the class-5 coverage (all float32, every element but the middle of odd N).
inline Floats kaiser(Floats p, float alpha, bool avx)
{
    // Passes may cross the middle and write an element twice, so each write starts from the saved
    // input and no weight is applied twice.
    const Floats in = p;
    const int32_t n = static_cast<int32_t>(p.size());
    if (n == 1)
        return p;
    const double d = normaliser(n, alpha);
    const float g = static_cast<float>(d), nm1 = static_cast<float>(n) - 1.0f;
    auto apply = [&](int32_t k)
    {
        const float w = kaiserWeight(static_cast<float>(k), nm1, alpha, g);
        p[static_cast<size_t>(k)] = in[static_cast<size_t>(k)] * w;
        p[static_cast<size_t>(n - 1 - k)] = in[static_cast<size_t>(n - 1 - k)] * w;
    };
    if (avx)
    {
        for (int32_t k = 0; k < n / 2; ++k)
            apply(k);
        return p;
    }
    const int32_t whole = n & ~3;
    // N = 12 gives two passes, k = 0..7, overlapping their mirrors. N = 9 gives one pass and
    // leaves element 4 alone.
    const int32_t passes = (whole + 7) / 8;
    for (int32_t k = 0; k < 4 * passes; ++k)
        apply(k);
    // Here the passes stop one short of the middle on either side. N = 10 leaves 4 and 5, which
    // are weighted in float64 and rounded once; N = 11 leaves 4 and 6, and element 5 keeps its
    // value.
    if (n % 8 == 2 || n % 8 == 3)
    {
        const int32_t k0 = whole / 2;
        const double r = std::sqrt(static_cast<double>(k0) * static_cast<double>(n - 1 - k0));
        const double f = i0Double(std::fabs(static_cast<double>(alpha) * r)) * d;
        for (int32_t idx : {k0, n - 1 - k0})
            p[static_cast<size_t>(idx)] =
                static_cast<float>(static_cast<double>(in[static_cast<size_t>(idx)]) * f);
    }
    return p;
}
} // namespace wintest

// The last stages of the large-order complex FFT, shared by every processor class whose kernels work on
// four-lane vectors: column blocks gathered from the long array into the work buffer, radix-8 and radix-4
// decimation-in-time passes over them with precomputed twiddles, and the scatter back (optionally turning
// the block-split layout into interleaved pairs). The classes differ only in how they split and block.
#pragma once

#include "fft/fft_butterflies.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
// Radix of each column pass for a split of s stages; returns the count of passes.
inline int passPlan(int32_t s, int* radix)
{
    int count = 0;
    for (int32_t left = s; left > 0;)
    {
        const int r = (left == 2 || left == 4 || left == 6) ? 4 : 8;
        radix[count++] = r;
        left -= r == 8 ? 3 : 2;
    }
    return count;
}

// One split level of order m + s: 2^s rows (sub-transforms) of 2^m values, column blocks of `cols`
// columns (2^b values gathered).
struct Level
{
    int32_t s, m, b, sub, cols, rows;
};

// ---- gather, scatter, passes
inline void gather(const float* src, float* dst, int32_t stride, int32_t rows, int32_t cols)
{
    for (int32_t r = 0; r < rows; ++r)
    {
        const float* s = src + 2 * r * stride;
        float* d = dst + 2 * r * cols;
        for (int32_t i = 0; i < 2 * cols; i += 8)
        {
            V4f::loadu(s + i).store(d + i);
            V4f::loadu(s + i + 4).store(d + i + 4);
        }
    }
}

inline void scatter(float* dst, const float* src, int32_t stride, int32_t rows, int32_t cols, bool interleave)
{
    for (int32_t r = 0; r < rows; ++r)
    {
        float* d = dst + 2 * r * stride;
        const float* s = src + 2 * r * cols;
        for (int32_t i = 0; i < 2 * cols; i += 8)
        {
            const V4f re = V4f::load(s + i), im = V4f::load(s + i + 4);
            if (interleave)
            {
                interleaveLo(re, im).storeu(d + i);
                interleaveHi(re, im).storeu(d + i + 4);
            }
            else
            {
                re.storeu(d + i);
                im.storeu(d + i + 4);
            }
        }
    }
}

// sqrt(1/2) as the column passes use it.
const float kPassSqrtHalf = 0.70710677f;

template <int R, bool Inverse> void pass(float* data, int32_t span, int32_t groups, const float* tw)
{
    constexpr int kRev4[4] = {0, 2, 1, 3};
    constexpr int kRev8[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int32_t g = 0; g < groups; ++g)
    {
        float* base = data + 2 * g * R * span;
        const float* twp = tw;
        for (int32_t k = 0; k < span; k += 4, twp += 8 * (R - 1))
        {
            // Position k + rev(j)·span holds logical input j.
            auto get = [&](int j)
            {
                const int b = R == 4 ? kRev4[j] : kRev8[j];
                const C4 a = loadC4(base + 2 * (k + b * span));
                return j == 0 ? a
                              : twiddle<Inverse>(a, V4f::load(twp + 8 * (j - 1)),
                                                 V4f::load(twp + 8 * (j - 1) + 4));
            };
            auto put = [&](int q, C4 x) { storeC4(base + 2 * (k + q * span), x); };
            if constexpr (R == 4)
            {
                C4 x0, x1, x2, x3;
                radix4<Inverse>(get(0), get(1), get(2), get(3), x0, x1, x2, x3);
                put(0, x0);
                put(1, x1);
                put(2, x2);
                put(3, x3);
            }
            else
                radix8<Inverse, V4f>(get, put, kPassSqrtHalf);
        }
    }
}

// The last radix-4 pass (one group): only w1 and w2 of the first half are stored; the second half's
// twiddles are w1·(1 - i)·sqrt(1/2) and -i·w2 of the position half a span earlier.
template <bool Inverse> void lastPass(float* data, int32_t span, const float* tw)
{
    const V4f c = V4f::broadcast(kPassSqrtHalf);
    for (int32_t k = 0; k < span; k += 4)
    {
        const bool upper = k >= span / 2;
        const float* twp = tw + 16 * ((upper ? k - span / 2 : k) / 4);
        V4f w1r = V4f::load(twp), w1i = V4f::load(twp + 4), w2r = V4f::load(twp + 8),
            w2i = V4f::load(twp + 12);
        if (upper)
        {
            const V4f r1 = (w1r + w1i) * c, i1 = (w1i - w1r) * c;
            const V4f r2 = w2i, i2 = V4f::zero() - w2r;
            w1r = r1, w1i = i1, w2r = r2, w2i = i2;
        }
        const C4 a = loadC4(data + 2 * k);
        const C4 in2 = loadC4(data + 2 * (k + span));
        const C4 in1 = loadC4(data + 2 * (k + 2 * span));
        const C4 in3 = loadC4(data + 2 * (k + 3 * span));
        const C4 c2 = twiddle<Inverse>(in2, w2r, w2i);
        const C4 d2 = twiddle<Inverse>(in3, w2r, w2i);
        const C4 p = twiddle<Inverse>(in1 + d2, w1r, w1i);
        const C4 mm = twiddle<Inverse>(in1 - d2, w1r, w1i);
        const C4 e = a + c2, f = a - c2;
        storeC4(data + 2 * k, e + p);
        storeC4(data + 2 * (k + 2 * span), e - p);
        storeC4(data + 2 * (k + span), Inverse ? plusI(f, mm) : minusI(f, mm));
        storeC4(data + 2 * (k + 3 * span), Inverse ? minusI(f, mm) : plusI(f, mm));
    }
}

template <bool Inverse>
void columnStage(float* data, const Level& l, const float* tw, bool interleave, float* work)
{
    int radix[8];
    const int passes = passPlan(l.s, radix);
    for (int32_t c0 = 0; c0 < l.sub; c0 += l.cols)
    {
        gather(data + 2 * c0, work, l.sub, l.rows, l.cols);
        int32_t groups = l.rows;
        int32_t span = l.cols;
        for (int p = 0; p < passes; ++p)
        {
            const int r = radix[p];
            groups /= r;
            if (p == passes - 1)
            {
                lastPass<Inverse>(work, span, tw);
                tw += 2 * span;
            }
            else
            {
                if (r == 8)
                    pass<8, Inverse>(work, span, groups, tw);
                else
                    pass<4, Inverse>(work, span, groups, tw);
                tw += 2 * (r - 1) * span;
            }
            span *= r;
        }
        scatter(data + 2 * c0, work, l.sub, l.rows, l.cols, interleave);
    }
}
} // namespace
} // namespace vpk::VP_CLASS_NS

// The last stages of the large-order complex FFT, written once over the class's vector type (four lanes on
// classes 0 to 4, eight on class 5): column blocks gathered from the long array into the work buffer,
// radix-8 and radix-4 decimation-in-time passes over them with precomputed twiddles, and the scatter back
// (optionally turning the split layout into interleaved pairs). The classes differ only in how they split
// and block, which their plan says.
#pragma once

#include <cstdint>

#include "fft/fft_codelets.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
// One split level of order m + s: 2^s rows (sub-transforms) of 2^m values, column blocks of `cols`
// columns (2^b values gathered).
struct Level
{
    int32_t s, m, b, sub, cols, rows;
};

// The level of order n by the class's plan (its split and block order).
template <class Plan> Level levelOf(int32_t n)
{
    Level l;
    l.s = Plan::split(n);
    l.m = n - l.s;
    l.b = Plan::blockOrder(n);
    l.sub = int32_t{1} << l.m;
    l.cols = int32_t{1} << (l.b - l.s);
    l.rows = int32_t{1} << l.s;
    return l;
}

// ---- Gather and scatter of column blocks (stride and width in complex values; width a multiple of the
// lane count)
template <class Vec> void gather(const float* src, float* block, int32_t stride, int32_t rows, int32_t width)
{
    constexpr int L = kLanes<Vec>;
    for (int32_t r = 0; r < rows; ++r)
    {
        const float* s = src + int64_t{2} * r * stride;
        float* d = block + int64_t{2} * r * width;
        for (int32_t i = 0; i < 2 * width; i += 2 * L)
        {
            Vec::loadu(s + i).store(d + i);
            Vec::loadu(s + i + L).store(d + i + L);
        }
    }
}

template <class Vec>
void scatter(float* dst, const float* block, int32_t stride, int32_t rows, int32_t width, bool interleave)
{
    constexpr int L = kLanes<Vec>;
    for (int32_t r = 0; r < rows; ++r)
    {
        float* d = dst + int64_t{2} * r * stride;
        const float* s = block + int64_t{2} * r * width;
        for (int32_t i = 0; i < 2 * width; i += 2 * L)
        {
            const Vec re = Vec::load(s + i), im = Vec::load(s + i + L);
            if (interleave)
                storeInterleaved(d + i, re, im);
            else
            {
                re.storeu(d + i);
                im.storeu(d + i + L);
            }
        }
    }
}

// ---- Column passes on rows of m values in the split layout
// Row of logical input j: the bit reversal of j over log2(R) bits.
template <int R> constexpr int rowOf(int j)
{
    return R == 4 ? ((j & 1) << 1 | j >> 1) : ((j & 1) << 2 | (j & 2) | j >> 2);
}

// Radix-R pass over `groups` groups of R rows. Row rev(j) holds logical input j, whose twiddle is slot
// j - 1; every group reads the same twiddles.
template <class Vec, int R, bool Inverse> void pass(float* data, int32_t m, int32_t groups, const float* tw)
{
    constexpr int L = kLanes<Vec>;
    for (int32_t g = 0; g < groups; ++g)
    {
        float* base = data + int64_t{2} * g * R * m;
        const float* twp = tw;
        for (int32_t k = 0; k < m; k += L, twp += 2 * L * (R - 1))
        {
            auto get = [&](int j)
            {
                const Cx<Vec> a = loadCx<Vec>(base + 2 * (k + rowOf<R>(j) * m));
                return j == 0 ? a
                              : twiddle<Inverse>(a, Vec::load(twp + 2 * L * (j - 1)),
                                                 Vec::load(twp + 2 * L * (j - 1) + L));
            };
            auto put = [&](int q, Cx<Vec> x) { storeCx<Store::Split>(base + 2 * (k + q * m), x); };
            butterfly<R, Inverse, Vec, Rot8::ScaleFirst, SqrtHalf::Nearest>(get, put);
        }
    }
}

// The radix-4 pass with one group (the last of a column block): only w and w^2 of the first m/2 columns
// are stored; the second half's twiddles are w·(1 - i)·sqrt(1/2) and -i·w^2 of the column m/2 earlier.
template <class Vec, bool Inverse> void lastPass(float* data, int32_t m, const float* tw)
{
    constexpr int L = kLanes<Vec>;
    for (int32_t k = 0; k < m; k += L)
    {
        const bool upper = k >= m / 2;
        const float* twp = tw + 4 * L * ((upper ? k - m / 2 : k) / L);
        Vec w1r = Vec::load(twp), w1i = Vec::load(twp + L), w2r = Vec::load(twp + 2 * L),
            w2i = Vec::load(twp + 3 * L);
        if (upper)
        {
            const Cx<Vec> w1 = eighthTurn<false, Rot8::CombineFirst, SqrtHalf::Nearest>(Cx<Vec>{w1r, w1i});
            const Vec r2 = w2i, i2 = Vec::zero() - w2r;
            w1r = w1.r, w1i = w1.i, w2r = r2, w2i = i2;
        }
        const Cx<Vec> x0 = loadCx<Vec>(data + 2 * k);
        const Cx<Vec> x1 = loadCx<Vec>(data + 2 * (k + m));
        const Cx<Vec> x2 = loadCx<Vec>(data + 2 * (k + 2 * m));
        const Cx<Vec> x3 = loadCx<Vec>(data + 2 * (k + 3 * m));
        const Cx<Vec> a1 = twiddle<Inverse>(x1, w2r, w2i), a3 = twiddle<Inverse>(x3, w2r, w2i);
        const Cx<Vec> b2 = twiddle<Inverse>(x2 + a3, w1r, w1i), b3 = twiddle<Inverse>(x2 - a3, w1r, w1i);
        const Cx<Vec> u0 = x0 + a1, u1 = x0 - a1;
        storeCx<Store::Split>(data + 2 * k, u0 + b2);
        storeCx<Store::Split>(data + 2 * (k + 2 * m), u0 - b2);
        storeCx<Store::Split>(data + 2 * (k + m), rotSub<Inverse>(u1, b3));
        storeCx<Store::Split>(data + 2 * (k + 3 * m), rotAdd<Inverse>(u1, b3));
    }
}

// A radix-4 pass: the half-stored last one when a single group is left.
template <class Vec, bool Inverse> void radix4Pass(float* data, int32_t m, int32_t groups, const float* tw)
{
    if (groups == 1)
        lastPass<Vec, Inverse>(data, m, tw);
    else
        pass<Vec, 4, Inverse>(data, m, groups, tw);
}

// The last s stages of one level, block of `cols` columns by block; the twiddle reader runs on across
// blocks.
template <class Vec, bool Inverse>
void columnStage(float* data, const Level& l, const float* tw, bool interleave, float* work)
{
    int radix[8];
    const int passes = passPlan(l.s, radix);
    for (int32_t c = 0; c < l.sub; c += l.cols)
    {
        float* at = data + int64_t{2} * c;
        gather<Vec>(at, work, l.sub, l.rows, l.cols);
        int32_t groups = l.rows;
        int32_t m = l.cols;
        for (int p = 0; p < passes; ++p)
        {
            const int r = radix[p];
            groups /= r;
            if (r == 8)
            {
                pass<Vec, 8, Inverse>(work, m, groups, tw);
                tw += 14 * m;
            }
            else
            {
                radix4Pass<Vec, Inverse>(work, m, groups, tw);
                tw += groups == 1 ? 2 * m : 6 * m;
            }
            m *= r;
        }
        scatter<Vec>(at, work, l.sub, l.rows, l.cols, interleave);
    }
}
} // namespace
} // namespace vpk::VP_CLASS_NS

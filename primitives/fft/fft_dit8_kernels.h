// Eight-way transform kernels on four-lane vectors: a transform of N = 8M points as eight sub-transforms of
// the residues x[r + 8u] (M points each, decimation in time on the split-by-four layout) and one radix-8
// combining pass. A whole transform is three calls: the sub-transforms of residues 0..3 (source x), those
// of residues 4..7 (source advanced by four values, destination by 4M values), then the combine.
// Working array: F_0 .. F_7 one after the other, M values each, split-by-four, 16-byte aligned.
// Tables: the bit-reversal index table of order log2 M (its closing 0 ends the first stage), the
// sub-transform twiddles (per stage after the first, per four butterflies, per p = 1..R-1: four cosines,
// four negated sines) and the combine twiddles (per four butterflies, p = 1..7, of W_N^(pk)).
// Internal: not part of vp.h.
#pragma once

#include <cstdint>
#include <cstring>

#include "fft/fft_codelets.h"
#include "fft/fft_mixed_stages.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
// Four consecutive interleaved values as one split vector.
inline C4 loadPairs(const float* p)
{
    const V4f a = V4f::loadu(p), b = V4f::loadu(p + 4);
    return {evenLanes(a, b), oddLanes(a, b)};
}

// First stage of four regions: step j gathers the four values at b_j = 4·index[j] (b_0 = 0) in each quarter
// of the input (lanes = residues c), runs the radix-4 butterflies and stores, per residue, Y[0..3] as
// block j of region c. The first table entry after 0 that is 0 again ends the stage.
template <bool Inverse, typename Load>
void dit8FirstStage(Load load, float* y, int64_t m, const int32_t* index)
{
    const int64_t quarter = 2 * m; // N/4 values
    for (int64_t j = 0;; ++j)
    {
        const int32_t e = j == 0 ? 0 : index[j];
        if (j > 0 && e == 0)
            break;
        const int64_t b = 4 * static_cast<int64_t>(e);
        C4 y0, y1, y2, y3;
        dft4<Inverse>(load(b), load(b + quarter), load(b + 2 * quarter), load(b + 3 * quarter), y0, y1, y2,
                      y3);
        transpose(y0.r, y1.r, y2.r, y3.r);
        transpose(y0.i, y1.i, y2.i, y3.i);
        storeCx<Store::Split>(y + 2 * (0 * m + 4 * j), y0);
        storeCx<Store::Split>(y + 2 * (1 * m + 4 * j), y1);
        storeCx<Store::Split>(y + 2 * (2 * m + 4 * j), y2);
        storeCx<Store::Split>(y + 2 * (3 * m + 4 * j), y3);
    }
}

// One stage of radix R and input length span over a region of m values, in place; returns the next
// stage's twiddles.
template <int R, bool Inverse> const float* dit8Stage(float* region, int64_t m, int64_t span, const float* tw)
{
    mixed::stage<V4f, R, Inverse, Store::Split, Rot8::ScaleFirst, SqrtHalf::Above>(region, region, 0, m, span,
                                                                                   tw);
    return tw + 2 * (R - 1) * span;
}

// Every stage after the first, region by region, each region reading the same twiddles.
template <bool Inverse>
void dit8LaterStages(float* y, int64_t m, const int* plan, int stages, const float* tw)
{
    for (int c = 0; c < 4; ++c)
    {
        float* region = y + 2 * c * m;
        const float* t = tw;
        int64_t span = 4;
        for (int s = 0; s < stages; ++s)
        {
            t = plan[s] == 8 ? dit8Stage<8, Inverse>(region, m, span, t)
                             : dit8Stage<4, Inverse>(region, m, span, t);
            span *= plan[s];
        }
    }
}

// Sub-transforms from interleaved values: in the destination when it is aligned and not the source, else in
// the work buffer (then copied out).
template <bool Inverse>
void dit8SubInterleaved(const float* src, float* dst, int64_t m, const int* plan, int stages, const float* tw,
                        const int32_t* index, float* work)
{
    float* y = (isAligned(dst, 16) && dst != src) ? dst : work;
    dit8FirstStage<Inverse>([&](int64_t i) { return loadPairs(src + 2 * i); }, y, m, index);
    dit8LaterStages<Inverse>(y, m, plan, stages, tw);
    if (y != dst)
        std::memcpy(dst, y, static_cast<size_t>(32 * m));
}

// Sub-transforms from separate arrays, always in the (aligned) destination.
template <bool Inverse>
void dit8SubSplit(const float* re, const float* im, float* dst, int64_t m, const int* plan, int stages,
                  const float* tw, const int32_t* index)
{
    dit8FirstStage<Inverse>(
        [&](int64_t i) {
            return C4{V4f::loadu(re + i), V4f::loadu(im + i)};
        },
        dst, m, index);
    dit8LaterStages<Inverse>(dst, m, plan, stages, tw);
}

// The combining pass over butterfly indices 0 .. count - 1 (in steps of four, at least one step); store(k,
// t, x) writes the four outputs X[k + t·M .. + 3].
template <bool Inverse, typename Store>
void dit8Combine(const float* w, int64_t m, int64_t count, const float* tw, Store store)
{
    const int64_t steps = count <= 4 ? 1 : (count + 3) / 4;
    for (int64_t s = 0; s < steps; ++s, tw += 56)
    {
        const int64_t k = 4 * s;
        auto get = [&](int p)
        {
            const C4 a = loadCx<V4f>(w + 2 * (p * m + k));
            return p == 0 ? a
                          : twiddle<Inverse>(a, V4f::load(tw + 8 * (p - 1)), V4f::load(tw + 8 * (p - 1) + 4));
        };
        dft8<Inverse, V4f, Rot8::ScaleFirst, SqrtHalf::Above>(get, [&](int t, C4 x) { store(k + t * m, x); });
    }
}
} // namespace
} // namespace vpk::VP_CLASS_NS

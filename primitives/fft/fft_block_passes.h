// Radix-2 decimation-in-time block passes of a large-order complex FFT whose split is 0: in place on
// interleaved complex float32 values, they merge length/block consecutive transformed blocks of `block`
// values into one transform of `length` values, stage after stage (butterfly distance h = block, 2·block,
// ... length/2), two consecutive values (one vector) per step.
//
// The twiddle table holds the first quarter of a period P = strideLimit·length: entry j is
// (cos, -sin)(2πj/P) for j < P/4. The stage of distance h reads every (P/2h)-th entry, so strideLimit is
// the step of the last stage: 1 when the table belongs to this length, P/length when a block of a longer
// transform is merged with that transform's table. Position k of a group needs e^(-2πik/2h): for k < h/2
// it is entry k·step; the second half of the group takes the entry of k - h/2 turned by a quarter (-i
// forward; the inverse conjugates, and turns the conjugate by +i), so no entry at or beyond P/4 is read.
#pragma once

#include <cstdint>

#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
// The twiddle of position k at distance h in lanes 0 and 1 (lanes 2 and 3 zero).
template <bool Inverse> inline V4f blockTwiddle(const float* table, int64_t k, int64_t h, int64_t step)
{
    const V4f flipIm = lanesOf(0.0f, -0.0f, 0.0f, -0.0f);
    const bool upper = h > 1 && k >= h / 2;
    const V4f w = V4f::loadLow64(table + 2 * (upper ? k - h / 2 : k) * step); // (c, s), s = -sin
    if (!upper)
        return Inverse ? bitXor(w, flipIm) : w;         // (c, -s) or (c, s)
    const V4f swapped = permute<1, 0, 2, 3>(w);         // (s, c)
    return Inverse ? swapped : bitXor(swapped, flipIm); // +i·conj(w) = (s, c); -i·w = (s, -c)
}

// b·v for the two complex values of each vector: (br·vr - bi·vi, bi·vr + br·vi).
inline V4f blockProduct(V4f b, V4f v)
{
    const V4f flipRe = lanesOf(-0.0f, 0.0f, -0.0f, 0.0f);
    const V4f p = b * permute<0, 0, 2, 2>(v);
    const V4f q = permute<1, 0, 3, 2>(b) * permute<1, 1, 3, 3>(v);
    return p + bitXor(q, flipRe);
}

template <bool Inverse>
void blockPasses(float* data, int32_t length, int32_t block, const float* table, int32_t strideLimit)
{
    if (block < 1)
        return;
    for (int64_t h = block; h < length; h *= 2)
    {
        const int64_t step = strideLimit * (length / (2 * h));
        if (h == 1)
        {
            // Each group is one vector (x0, x1): x0 ± w·x1.
            const V4f w = blockTwiddle<Inverse>(table, 0, 1, step);
            for (int64_t g = 0; g < length; g += 2)
            {
                const V4f x = V4f::loadu(data + 2 * g);
                const V4f t = blockProduct(highHalfDown(x), w);
                lowHalves(x + t, x - t).storeu(data + 2 * g);
            }
            continue;
        }
        for (int64_t g = 0; g < length; g += 2 * h)
        {
            float* top = data + 2 * g;
            float* bottom = top + 2 * h;
            for (int64_t k = 0; k < h; k += 2)
            {
                const V4f w = lowHalves(blockTwiddle<Inverse>(table, k, h, step),
                                        blockTwiddle<Inverse>(table, k + 1, h, step));
                const V4f a = V4f::loadu(top + 2 * k);
                const V4f t = blockProduct(V4f::loadu(bottom + 2 * k), w);
                (a + t).storeu(top + 2 * k);
                (a - t).storeu(bottom + 2 * k);
            }
        }
    }
}
} // namespace
} // namespace vpk::VP_CLASS_NS

// The stages of the mixed-radix kernels after their first one, written once over the vector type V (V4f:
// four lanes, V8f: eight lanes). The working array holds the split layout of width V: groups of V
// complex values, each as its V real parts followed by its V imaginary parts, so that every butterfly runs
// on whole vectors of real and of imaginary parts without shuffles. Compiled into the namespace of the
// including class (VP_CLASS_NS), so each class gets its own copy built with its own instruction set.
#pragma once

#include <cstdint>

#include "fft/fft_codelets.h"

namespace vpk::VP_CLASS_NS::mixed
{
// Internal linkage: class 3 stamps this body in an object built for class 2, which may leave no weak
// symbol of another class behind.
namespace
{
// One radix-R stage over span `span` (a multiple of the lane count) on the positions [begin, end) of the
// working array y, which hold (end - begin)/(R·span) runs of R blocks of span values, each block an
// span-point DFT in natural order of the bit-reversed sub-sequence. Each run becomes the (R·span)-point
// DFT in natural order, written to out (y itself for the middle stages). Block c is multiplied by the
// twiddle of slot rev(c); the stage's table section holds, per lane block of V butterflies, the slots
// 1..R-1 as V real parts then V imaginary parts. Scaled: every output is multiplied by factor as it is
// stored (the last stage of a scaled transform, which so needs no pass of its own over the result).
template <class V, int R, bool Inverse, Store S, Rot8 W = Rot8::ScaleFirst, SqrtHalf H = SqrtHalf::Above,
          bool Scaled = false>
void stage(const float* y, float* out, int64_t begin, int64_t end, int64_t span, const float* tw,
           float factor = 1.0f)
{
    constexpr int L = kLanes<V>;
    constexpr int kRev[8] = {0, R == 4 ? 2 : 4, R == 4 ? 1 : 2, R == 4 ? 3 : 6, 1, 5, 3, 7};
    if (span == L)
    {
        // One lane block per run: its twiddles stay in registers for the whole sweep.
        V wr[R - 1], wi[R - 1];
        for (int j = 1; j < R; ++j)
        {
            wr[j - 1] = V::load(tw + 2 * L * (j - 1));
            wi[j - 1] = V::load(tw + 2 * L * (j - 1) + L);
        }
        for (int64_t g = begin; g < end; g += R * L)
        {
            const float* in = y + 2 * g;
            float* o = out + 2 * g;
            auto get = [&](int j)
            {
                const Cx<V> a = loadCx<V>(in + 2 * kRev[j] * L);
                return j == 0 ? a : twiddle<Inverse>(a, wr[j - 1], wi[j - 1]);
            };
            auto put = [&](int t, Cx<V> x) { storeCx<S>(o + 2 * t * L, Scaled ? scale(x, factor) : x); };
            butterfly<R, Inverse, V, W, H>(get, put);
        }
        return;
    }
    for (int64_t g = begin; g < end; g += R * span)
    {
        const float* w = tw;
        for (int64_t k = 0; k < span; k += L, w += 2 * L * (R - 1))
        {
            const float* in = y + 2 * (g + k);
            float* o = out + 2 * (g + k);
            // Input j in natural order is block rev(j) times the twiddle of slot j.
            auto get = [&](int j)
            {
                const Cx<V> a = loadCx<V>(in + 2 * kRev[j] * span);
                if (j == 0)
                    return a;
                return twiddle<Inverse>(a, V::load(w + 2 * L * (j - 1)), V::load(w + 2 * L * (j - 1) + L));
            };
            auto put = [&](int t, Cx<V> x) { storeCx<S>(o + 2 * t * span, Scaled ? scale(x, factor) : x); };
            butterfly<R, Inverse, V, W, H>(get, put);
        }
    }
}

// Runs stage<V, R> with the store mode of a middle stage or of the last one (interleaved pairs, or the
// split layout at any address); Scaled multiplies the last one's outputs by factor.
template <class V, bool Inverse, Rot8 W = Rot8::ScaleFirst, SqrtHalf H = SqrtHalf::Above, bool Scaled = false>
void runStage(int radix, bool last, bool interleaved, const float* y, float* out, int64_t begin, int64_t end,
              int64_t span, const float* tw, float factor = 1.0f)
{
    if (radix == 4)
    {
        if (!last)
            stage<V, 4, Inverse, Store::Split, W, H>(y, out, begin, end, span, tw);
        else if (interleaved)
            stage<V, 4, Inverse, Store::Interleaved, W, H, Scaled>(y, out, begin, end, span, tw, factor);
        else
            stage<V, 4, Inverse, Store::SplitAny, W, H, Scaled>(y, out, begin, end, span, tw, factor);
    }
    else
    {
        if (!last)
            stage<V, 8, Inverse, Store::Split, W, H>(y, out, begin, end, span, tw);
        else if (interleaved)
            stage<V, 8, Inverse, Store::Interleaved, W, H, Scaled>(y, out, begin, end, span, tw, factor);
        else
            stage<V, 8, Inverse, Store::SplitAny, W, H, Scaled>(y, out, begin, end, span, tw, factor);
    }
}

} // namespace
} // namespace vpk::VP_CLASS_NS::mixed

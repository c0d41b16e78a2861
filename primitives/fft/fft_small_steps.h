// The steps every unrolled small-order kernel of classes 2 to 5 is built from: the direction, the twiddles
// of the 64-point circle, and the four- and eight-point transforms with this set's roundings.
#pragma once

#include "fft/fft_codelets.h"

namespace vpk::VP_CLASS_NS::small
{
namespace
{
enum class Dir
{
    Forward, // exp(-2 pi i jk / N)
    Inverse  // exp(+2 pi i jk / N)
};

// The scalar value and the direction as the butterflies take it.
using Cx1 = Cx<float>;
template <Dir D> inline constexpr bool kInv = D == Dir::Inverse;
// The eighth turns of these kernels: combine the parts, then scale by the nearest sqrt(1/2).
inline constexpr Rot8 kRot8 = Rot8::CombineNegated;
inline constexpr SqrtHalf kHalf = SqrtHalf::Nearest;

// z W64^j with W = c - i s forward, its conjugate inverse.
template <Dir D> inline Cx1 twiddle64(Cx1 z, int j)
{
    return twiddleCosSin<kInv<D>>(z, kCos64[j & 63], kSin64[j & 63]);
}

using V4 = V4f;
using CxV = Cx<V4>;

// Four-point transform of x[0], x[s], x[2s], x[3s] to y[0], y[t], y[2t], y[3t], scaled between its two
// steps when S is Middle. Written over the value type: Cx1, or CxV (lane k the same operations as the
// scalar code on value k).
template <Dir D, ScaleAt S, class V> inline void dft4At(const Cx<V>* x, int s, Cx<V>* y, int t, float f)
{
    auto middle = [f](Cx<V>& a, Cx<V>& b, Cx<V>& c, Cx<V>& d)
    {
        if constexpr (S == ScaleAt::Middle)
        {
            a = scale(a, f);
            b = scale(b, f);
            c = scale(c, f);
            d = scale(d, f);
        }
    };
    dft4<kInv<D>, Quarter::Turn>(x[0], x[s], x[2 * s], x[3 * s], y[0], y[t], y[2 * t], y[3 * t], middle);
}

// Eight-point transform of x[0], x[s], ..., x[7s] to y[0], y[t], ..., y[7t].
template <Dir D, class V> inline void dft8At(const Cx<V>* x, int s, Cx<V>* y, int t)
{
    dft8Halving<kInv<D>, kRot8, kHalf>(x, s, y, t);
}
} // namespace
} // namespace vpk::VP_CLASS_NS::small

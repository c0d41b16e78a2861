// The FFT's butterflies (codelets), written once over the value type: Cx<V> is a group of complex values
// held as one V of real parts and one V of imaginary parts (V = float for one value, V4f for four, V8f for
// eight), so every butterfly runs on whole vectors without shuffles. Every kernel set of every class builds
// on these. Where the classes' results were fixed with different roundings of the same product, the choice
// is a template parameter (a policy), never a second copy: the sqrt(1/2) constant (SqrtHalf), how the
// eighth turns are formed (Rot8), how a quarter turn meets the sum after it (Quarter), how a sign is changed
// (Negate) and which operand of a sum or product comes first (CompilerOrder, WrittenOrder). Compiled into the
// namespace of the including class with internal linkage: class 3 stamps these bodies in an object built
// for class 2, which may leave no weak symbol of another class behind.
#pragma once

#include <type_traits>

#include "fft/fft_common.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
template <class V> inline constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(float));

// The vector type of Lanes float lanes (eight only where the class has them).
template <int Lanes> struct VecOfLanes;
template <> struct VecOfLanes<4>
{
    using type = V4f;
};
#if defined(__AVX__)
template <> struct VecOfLanes<8>
{
    using type = V8f;
};
#endif
// The vector type of a plan's split layout.
template <class Plan> using PlanVec = typename VecOfLanes<Plan::kLanes>::type;

// f in every lane of V.
template <class V> inline V splat(float f)
{
    if constexpr (std::is_same_v<V, float>)
        return f;
    else
        return V::broadcast(f);
}

// A sign flip like the scalar negation (0 - v would turn -0 into +0).
inline float negate(float v)
{
    return -v;
}
template <class V> inline V negate(V v)
{
    return bitXor(v, V::splatBits(0x80000000u));
}

// How a sign is changed where results were fixed with one way: a flip of the sign bit (-v), or a
// subtraction from +0 (0 - v: +0 stays +0, and a NaN keeps its sign).
enum class Negate
{
    Flip,
    FromZero,
};
template <Negate N, class V> inline V negated(V v)
{
    if constexpr (N == Negate::FromZero)
        return splat<V>(0.0f) - v;
    else
        return negate(v);
}

// Which NaN a sum or a product returns when both operands are NaNs (x86 returns the first one's).
// CompilerOrder leaves the operands to the compiler, which takes both operations as commutative and may
// also fold one product into another (x·(-c) into -(x·c), which flips a NaN's sign); WrittenOrder keeps
// every sum and product as written.
struct CompilerOrder
{
    template <class V> static V add(V x, V y) { return x + y; }
    template <class V> static V mul(V x, V y) { return x * y; }
};
struct WrittenOrder
{
    template <class V> static V add(V x, V y) { return addInOrder(x, y); }
    template <class V> static V mul(V x, V y) { return mulInOrder(x, y); }
};

template <class V> struct Cx
{
    V r, i;
};
// Four values of the split layout (four real parts, then four imaginary parts).
using C4 = Cx<V4f>;

template <class V> inline Cx<V> operator+(Cx<V> a, Cx<V> b)
{
    return {a.r + b.r, a.i + b.i};
}
template <class V> inline Cx<V> operator-(Cx<V> a, Cx<V> b)
{
    return {a.r - b.r, a.i - b.i};
}
// a + b with the operand order O.
template <class O, class V> inline Cx<V> add(Cx<V> a, Cx<V> b)
{
    return {O::add(a.r, b.r), O::add(a.i, b.i)};
}
template <class O = CompilerOrder, class V> inline Cx<V> scale(Cx<V> z, float f)
{
    const V v = splat<V>(f);
    if constexpr (std::is_same_v<O, WrittenOrder>)
        return {O::mul(z.r, v), O::mul(z.i, v)};
    return {z.r * v, z.i * v};
}
// The complex conjugate.
template <Negate N = Negate::Flip, class V> inline Cx<V> conj(Cx<V> z)
{
    return {z.r, negated<N>(z.i)};
}

// ---- Loads and stores of one group of the split layout (V real parts, then V imaginary parts)
template <class V> inline Cx<V> loadCx(const float* p)
{
    return {V::load(p), V::load(p + kLanes<V>)};
}
// V values written as interleaved (re, im) pairs at any float address.
inline void storeInterleaved(float* p, V4f re, V4f im)
{
    interleaveLo(re, im).storeu(p);
    interleaveHi(re, im).storeu(p + 4);
}
#if defined(__AVX__)
inline void storeInterleaved(float* p, V8f re, V8f im)
{
    const V8f lo = interleaveLo(re, im); // pairs 0, 1 | 4, 5
    const V8f hi = interleaveHi(re, im); // pairs 2, 3 | 6, 7
    lowHalves(lo, hi).storeu(p);
    highHalves(lo, hi).storeu(p + 8);
}
#endif

enum class Store
{
    Split,       // split layout, aligned (a working array)
    SplitAny,    // split layout at any float address
    Interleaved, // (re, im) pairs at any float address
};

template <Store S, class V> inline void storeCx(float* p, Cx<V> x)
{
    constexpr int L = kLanes<V>;
    if constexpr (S == Store::Split)
    {
        x.r.store(p);
        x.i.store(p + L);
    }
    else if constexpr (S == Store::SplitAny)
    {
        x.r.storeu(p);
        x.i.storeu(p + L);
    }
    else
        storeInterleaved(p, x.r, x.i);
}

// ---- Products
// x·w (forward) or x·conj(w) (inverse), w held as its real parts wr and imaginary parts wi.
// CompilerOrder spells the plain operators here and in scale(): a call layer more changes what the compiler
// inlines, and with it the operand order the results of the kernels built on them keep.
template <bool Inverse, class O = CompilerOrder, class V> inline Cx<V> twiddle(Cx<V> x, V wr, V wi)
{
    if constexpr (std::is_same_v<O, WrittenOrder>)
    {
        if (Inverse)
            return {O::add(O::mul(x.r, wr), O::mul(x.i, wi)), O::mul(x.i, wr) - O::mul(x.r, wi)};
        return {O::mul(x.r, wr) - O::mul(x.i, wi), O::add(O::mul(x.i, wr), O::mul(x.r, wi))};
    }
    if (Inverse)
        return {x.r * wr + x.i * wi, x.i * wr - x.r * wi};
    return {x.r * wr - x.i * wi, x.i * wr + x.r * wi};
}
// x·(c - i·s) (forward) or x·(c + i·s) (inverse): the twiddle held as the cosine and the sine of its
// positive angle, the same products as twiddle() on the conjugate.
template <bool Inverse, class V> inline Cx<V> twiddleCosSin(Cx<V> x, V c, V s)
{
    return twiddle<!Inverse>(x, c, s);
}

// a - i·b (forward) or a + i·b (inverse): the quarter turn folded into one addition or subtraction per
// component.
template <bool Inverse, class V> inline Cx<V> rotSub(Cx<V> a, Cx<V> b)
{
    if (Inverse)
        return {a.r - b.i, a.i + b.r};
    return {a.r + b.i, a.i - b.r};
}
// a + i·b (forward) or a - i·b (inverse).
template <bool Inverse, class V> inline Cx<V> rotAdd(Cx<V> a, Cx<V> b)
{
    return rotSub<!Inverse>(a, b);
}
// -i·z (forward) or +i·z (inverse) as its own step: parts exchanged and one sign changed, never a product.
template <bool Inverse, Negate N = Negate::Flip, class V> inline Cx<V> quarterTurn(Cx<V> z)
{
    if constexpr (Inverse)
        return {negated<N>(z.i), z.r};
    else
        return {z.i, negated<N>(z.r)};
}

// ---- Rounding policies
// Which float stands for sqrt(1/2): the nearest one, or the one a unit above.
enum class SqrtHalf
{
    Nearest,
    Above,
};
template <SqrtHalf H>
inline constexpr float kSqrtHalfOf = H == SqrtHalf::Nearest ? kSqrtHalfNearest : kSqrtHalfAbove;

// How the eighth turns (products with w8 = (1 - i)·c and w8^3 = (-1 - i)·c, c = sqrt(1/2), or their
// conjugates) are formed. All are the same product; they round differently in the last bits or in the sign
// of a zero, and each kernel keeps the one its results were built with.
enum class Rot8
{
    ScaleFirst,   // scale by c (w8) or -c (w8^3), then combine the parts
    CombineFirst, // combine the parts, then scale by c or -c
    // Combine first as well, but w8^3 forward scales re - im by -c where CombineFirst scales im - re by c
    // (a zero difference comes out -0, not +0): the unrolled small kernels
    CombineNegated,
};

// z·w8 (forward) or z·conj(w8) (inverse).
template <bool Inverse, Rot8 W, SqrtHalf H, class V> inline Cx<V> eighthTurn(Cx<V> z)
{
    const V c = splat<V>(kSqrtHalfOf<H>);
    if constexpr (W == Rot8::ScaleFirst)
    {
        const Cx<V> g = {z.r * c, z.i * c};
        return Inverse ? Cx<V>{g.r - g.i, g.i + g.r} : Cx<V>{g.r + g.i, g.i - g.r};
    }
    else if constexpr (W == Rot8::CombineFirst)
        return Inverse ? Cx<V>{(z.r - z.i) * c, (z.i + z.r) * c} : Cx<V>{(z.r + z.i) * c, (z.i - z.r) * c};
    else
        return Inverse ? Cx<V>{(z.r - z.i) * c, (z.r + z.i) * c} : Cx<V>{(z.r + z.i) * c, (z.i - z.r) * c};
}
// z·w8^3 (forward) or z·conj(w8^3) (inverse).
template <bool Inverse, Rot8 W, SqrtHalf H, class V> inline Cx<V> threeEighthsTurn(Cx<V> z)
{
    const V c = splat<V>(kSqrtHalfOf<H>), nc = splat<V>(-kSqrtHalfOf<H>);
    if constexpr (W == Rot8::ScaleFirst)
    {
        const Cx<V> h = {z.r * nc, z.i * nc};
        return Inverse ? Cx<V>{h.r + h.i, h.i - h.r} : Cx<V>{h.r - h.i, h.i + h.r};
    }
    else if constexpr (W == Rot8::CombineFirst)
        return Inverse ? Cx<V>{(z.r + z.i) * nc, (z.r - z.i) * c} : Cx<V>{(z.i - z.r) * c, (z.r + z.i) * nc};
    else
        return Inverse ? Cx<V>{(z.r + z.i) * nc, (z.r - z.i) * c} : Cx<V>{(z.r - z.i) * nc, (z.r + z.i) * nc};
}

// How a four-point transform turns the difference of its odd inputs: folded into the sum and difference
// that follow (Fold), or as its own step before them (Turn; differs from Fold only in which NaN a result
// keeps).
enum class Quarter
{
    Fold,
    Turn,
};

// Leaves the four values between a four-point transform's two steps as they are.
struct NoMiddle
{
    template <class V> void operator()(Cx<V>&, Cx<V>&, Cx<V>&, Cx<V>&) const {}
};

// ---- Butterflies
// Four-point DFT of u0..u3 in natural order: y[t] = sum_q (∓i)^(q·t)·u_q. middle(f, s, e, d) may scale the
// values between the two steps (d turned already in the Turn form).
template <bool Inverse, Quarter Q = Quarter::Fold, class V, class Middle = NoMiddle>
[[gnu::always_inline]] inline void dft4(Cx<V> u0, Cx<V> u1, Cx<V> u2, Cx<V> u3, Cx<V>& y0, Cx<V>& y1,
                                        Cx<V>& y2, Cx<V>& y3, Middle middle = {})
{
    Cx<V> f = u0 + u2, s = u1 + u3, e = u0 - u2, d = u1 - u3;
    if constexpr (Q == Quarter::Turn)
        d = quarterTurn<Inverse>(d);
    middle(f, s, e, d);
    y0 = f + s;
    y2 = f - s;
    if constexpr (Q == Quarter::Turn)
    {
        y1 = e + d;
        y3 = e - d;
    }
    else
    {
        y1 = rotSub<Inverse>(e, d);
        y3 = rotAdd<Inverse>(e, d);
    }
}

// Eight-point DFT by two four-point halves (decimation in time); get(j) yields input j in natural order
// (already multiplied by its twiddle), put(t, x) takes output t. Every input is fetched before the first
// output is put, so a stage may work in place.
template <bool Inverse, class V, Rot8 W, SqrtHalf H, typename Get, typename Put>
[[gnu::always_inline]] inline void dft8(Get get, Put put)
{
    Cx<V> e0, e1, e2, e3, o0, o1, o2, o3;
    // The combine-first turns hold both sqrt(1/2) signs: with the odd half and its turns formed first and
    // the odd outputs (which use the turned values) put first, fewer values are live at once and the stages
    // that interleave as they store spill less. The other forms keep the order their kernels were tuned
    // with.
    if constexpr (W == Rot8::CombineFirst)
    {
        dft4<Inverse>(get(1), get(3), get(5), get(7), o0, o1, o2, o3);
        o1 = eighthTurn<Inverse, W, H>(o1);
        o3 = threeEighthsTurn<Inverse, W, H>(o3);
        dft4<Inverse>(get(0), get(2), get(4), get(6), e0, e1, e2, e3);
    }
    else
    {
        dft4<Inverse>(get(0), get(2), get(4), get(6), e0, e1, e2, e3);
        dft4<Inverse>(get(1), get(3), get(5), get(7), o0, o1, o2, o3);
        o1 = eighthTurn<Inverse, W, H>(o1);
        o3 = threeEighthsTurn<Inverse, W, H>(o3);
    }
    if constexpr (W == Rot8::CombineFirst)
    {
        put(1, e1 + o1);
        put(5, e1 - o1);
        put(3, e3 + o3);
        put(7, e3 - o3);
        put(0, e0 + o0);
        put(4, e0 - o0);
        put(2, rotSub<Inverse>(e2, o2));
        put(6, rotAdd<Inverse>(e2, o2));
        return;
    }
    put(0, e0 + o0);
    put(4, e0 - o0);
    put(2, rotSub<Inverse>(e2, o2));
    put(6, rotAdd<Inverse>(e2, o2));
    put(1, e1 + o1);
    put(5, e1 - o1);
    put(3, e3 + o3);
    put(7, e3 - o3);
}

// Eight-point DFT by a radix-2 step first (decimation in frequency): the sums x[n] + x[n + 4] give the even
// outputs, the differences turned by w8^n the odd ones, each by a four-point transform in the Turn form.
template <bool Inverse, Rot8 W, SqrtHalf H, class V>
inline void dft8Halving(const Cx<V>* x, int s, Cx<V>* y, int t)
{
    Cx<V> v[4], w[4];
    for (int n = 0; n < 4; ++n)
    {
        v[n] = x[n * s] + x[(n + 4) * s];
        w[n] = x[n * s] - x[(n + 4) * s];
    }
    w[1] = eighthTurn<Inverse, W, H>(w[1]);
    w[2] = quarterTurn<Inverse>(w[2]);
    w[3] = threeEighthsTurn<Inverse, W, H>(w[3]);
    dft4<Inverse, Quarter::Turn>(v[0], v[1], v[2], v[3], y[0], y[2 * t], y[4 * t], y[6 * t]);
    dft4<Inverse, Quarter::Turn>(w[0], w[1], w[2], w[3], y[t], y[3 * t], y[5 * t], y[7 * t]);
}

// The R-point DFT (R = 4 or 8) of get(0..R-1) (natural order) into put(0..R-1).
template <int R, bool Inverse, class V, Rot8 W, SqrtHalf H, typename Get, typename Put>
[[gnu::always_inline]] inline void butterfly(Get get, Put put)
{
    if constexpr (R == 4)
    {
        Cx<V> y0, y1, y2, y3;
        dft4<Inverse>(get(0), get(1), get(2), get(3), y0, y1, y2, y3);
        put(0, y0);
        put(1, y1);
        put(2, y2);
        put(3, y3);
    }
    else
        dft8<Inverse, V, W, H>(get, put);
}

// Eight single values without tables: the four-point DFTs of the even and of the odd inputs, then
// X[k] = E[k] + w8^k·O[k] and X[k + 4] = E[k] - w8^k·O[k] with w8^k as a full complex product (w8 by the
// constant a unit above sqrt(1/2)). x and y may be the same array.
template <bool Inverse> inline void eightPoint(const Cx<float>* x, Cx<float>* y)
{
    using S = Cx<float>;
    S e[4], o[4];
    dft4<Inverse>(x[0], x[2], x[4], x[6], e[0], e[1], e[2], e[3]);
    dft4<Inverse>(x[1], x[3], x[5], x[7], o[0], o[1], o[2], o[3]);
    constexpr float c = kSqrtHalfAbove;
    constexpr float wr[4] = {1.0f, c, 0.0f, -c};
    constexpr float wi[4] = {0.0f, -c, -1.0f, -c};
    for (int k = 0; k < 4; ++k)
    {
        const S t = twiddle<Inverse>(o[k], wr[k], wi[k]);
        y[k] = e[k] + t;
        y[k + 4] = e[k] - t;
    }
}

// The same on eight interleaved (re, im) pairs at any float address; src may equal dst.
template <bool Inverse> inline void eightPointPairs(const float* src, float* dst)
{
    Cx<float> x[8], y[8];
    for (int k = 0; k < 8; ++k)
        x[k] = {loadAny(src + 2 * k), loadAny(src + 2 * k + 1)};
    eightPoint<Inverse>(x, y);
    for (int k = 0; k < 8; ++k)
    {
        storeAny(dst + 2 * k, y[k].r);
        storeAny(dst + 2 * k + 1, y[k].i);
    }
}

// The same from arrays of real and of imaginary parts to such arrays (the same arrays allowed).
template <bool Inverse>
inline void eightPointArrays(const float* sre, const float* sim, float* dre, float* dim)
{
    Cx<float> x[8], y[8];
    for (int k = 0; k < 8; ++k)
        x[k] = {sre[k], sim[k]};
    eightPoint<Inverse>(x, y);
    for (int k = 0; k < 8; ++k)
        dre[k] = y[k].r, dim[k] = y[k].i;
}
} // namespace
} // namespace vpk::VP_CLASS_NS

// Magnitude and difference statistics beside the sum of squares, the same code in every class. The float
// kernels keep its lane pattern (float32: a head up to the first array's 16-byte boundary, two groups of
// four lanes over blocks of 8, a 4/2/1 tail, (L1 + L3) + (L0 + L2); float64: one head element at 8 past a
// boundary, two groups of two lanes over blocks of 4, a 2/1 tail, (A0 + B0) + (A1 + B1)), which fixes their
// rounding. Sums keep the accumulator as the first operand, so of two NaNs the earlier one wins; maxima
// take the processor's rule (the newcomer wins when either is NaN), so a NaN need not reach the result.
// Steps that load fewer lanes than the vector leave the other lanes as they are. The int16 kernels are
// exact, so their order is free.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>

#include "basic/stats_simd.h"

namespace vpk::VP_CLASS_NS
{
namespace norm_typed
{
namespace
{
// Per-element values of one array (x) or of the rounded difference of two (x - y).
struct Magnitude
{
    static constexpr bool kTwo = false;
    template <typename V> static V of(V x, V) { return bitAndNot(V::broadcast(-0.0), x); }
};
struct Square
{
    static constexpr bool kTwo = false;
    template <typename V> static V of(V x, V) { return x * x; }
};
struct DiffMagnitude
{
    static constexpr bool kTwo = true;
    template <typename V> static V of(V x, V y) { return bitAndNot(V::broadcast(-0.0), x - y); }
};
struct DiffSquare
{
    static constexpr bool kTwo = true;
    template <typename V> static V of(V x, V y)
    {
        const V d = x - y;
        return d * d;
    }
};

// Accumulation by sums or by maxima: all lanes, the low two, lane 0, and two scalars.
struct Sum
{
    template <typename V> static V all(V acc, V v) { return addInOrder(acc, v); }
    // Unloaded lanes of v are +0, and a running lane is never -0: adding them changes nothing.
    template <typename V> static V two(V acc, V v) { return addInOrder(acc, v); }
    template <typename V> static V one(V acc, V v) { return addInOrder(acc, v); }
    template <typename V> static V pair(V a, V b) { return addInOrder(a, b); }
};
struct Max
{
    template <typename V> static V all(V acc, V v) { return max(acc, v); }
    static V4f two(V4f acc, V4f v) { return shuffle<0, 1, 2, 3>(max(acc, v), acc); }
    template <typename V> static V one(V acc, V v) { return maxLane0(acc, v); }
    template <typename V> static V pair(V a, V b) { return maxLane0(a, b); }
};

template <typename Op> inline float reduceLanes(V4f l)
{
    const auto at = [&](int i) { return V4f::lane0Only(lane(l, i)); };
    return lane0(Op::pair(Op::pair(at(1), at(3)), Op::pair(at(0), at(2))));
}

// The element values of one load: the first array by loadA, the second (if any) by loadB.
template <typename Elem, typename V, typename T>
inline V elemOf(V (*loadA)(const T*), V (*loadB)(const T*), const T* a, const T* b)
{
    const V x = loadA(a);
    if constexpr (Elem::kTwo)
        return Elem::of(x, loadB(b));
    else
        return Elem::of(x, x);
}

inline V4f loadQuadAligned(const float* p)
{
    return V4f::load(p);
}
inline V4f loadQuadAny(const float* p)
{
    return V4f::loadu(p);
}

// From the body on: blocks of 8 (4 to A, 4 to B), then 4, 2 and 1 to A.
template <typename Op, typename Elem, bool Aligned>
inline float laneF32Body(const float* a, const float* b, uint32_t n, V4f acc)
{
    V4f accB = V4f::zero();
    // The second array is aligned with the first only by chance: it loads unaligned.
    const auto loadA = Aligned ? loadQuadAligned : loadQuadAny;
    for (; n >= 8; n -= 8, a += 8, b += 8)
    {
        acc = Op::all(acc, elemOf<Elem>(loadA, loadQuadAny, a, b));
        accB = Op::all(accB, elemOf<Elem>(loadA, loadQuadAny, a + 4, b + 4));
    }
    if (n >= 4)
    {
        acc = Op::all(acc, elemOf<Elem>(loadQuadAny, loadQuadAny, a, b));
        a += 4, b += 4, n -= 4;
    }
    if (n >= 2)
    {
        acc = Op::two(acc, elemOf<Elem>(ldPair, ldPair, a, b));
        a += 2, b += 2, n -= 2;
    }
    if (n == 1)
        acc = Op::one(acc, elemOf<Elem>(ldLane0, ldLane0, a, b));
    return reduceLanes<Op>(Op::all(acc, accB));
}

// The head is counted on the first array: h elements up to its 16-byte boundary, only when more than h
// are given; none when its address is not a multiple of 4.
template <typename Op, typename Elem> inline float laneF32(const float* a, const float* b, uint32_t n)
{
    const uintptr_t mis = addressOf(a) & 15;
    if ((mis & 3) != 0)
        return laneF32Body<Op, Elem, false>(a, b, n, V4f::zero());
    if (mis == 0)
        return laneF32Body<Op, Elem, true>(a, b, n, V4f::zero());
    const uint32_t h = static_cast<uint32_t>((16 - mis) / 4);
    if (n <= h)
        return laneF32Body<Op, Elem, false>(a, b, n, V4f::zero());
    V4f acc = V4f::zero();
    if (h >= 2)
    {
        acc = Op::two(acc, elemOf<Elem>(ldPair, ldPair, a, b));
        if (h == 3)
            acc = Op::one(acc, elemOf<Elem>(ldLane0, ldLane0, a + 2, b + 2));
    }
    else
    {
        acc = Op::one(acc, elemOf<Elem>(ldLane0, ldLane0, a, b));
    }
    return laneF32Body<Op, Elem, true>(a + h, b + h, n - h, acc);
}

inline V2d loadPairAny(const double* p)
{
    return V2d::loadu(p);
}
inline V2d loadOne(const double* p)
{
    return V2d::loadLane0(p);
}

template <typename Op, typename Elem> inline double laneF64(const double* a, const double* b, uint32_t n)
{
    V2d accA = V2d::zero(), accB = V2d::zero();
    if ((addressOf(a) & 15) == 8)
    {
        accA = Op::one(accA, elemOf<Elem>(loadOne, loadOne, a, b));
        ++a, ++b, --n;
    }
    for (; n >= 4; n -= 4, a += 4, b += 4)
    {
        accA = Op::all(accA, elemOf<Elem>(loadPairAny, loadPairAny, a, b));
        accB = Op::all(accB, elemOf<Elem>(loadPairAny, loadPairAny, a + 2, b + 2));
    }
    if (n >= 2)
    {
        accA = Op::all(accA, elemOf<Elem>(loadPairAny, loadPairAny, a, b));
        a += 2, b += 2, n -= 2;
    }
    if (n == 1)
        accA = Op::one(accA, elemOf<Elem>(loadOne, loadOne, a, b));
    const V2d l0 = Op::pair(accA, accB), l1 = Op::pair(swapLanes(accA), swapLanes(accB));
    return lane0(Op::pair(l0, l1));
}

// ---- int16 (exact) ----

inline V4i abs32(V4i v)
{
    const V4i s = shiftRightArithmetic<31>(v);
    return bitXor(v, s) - s;
}

inline uint64_t sumLanes64(V4i v)
{
    return low64(v) + low64(shiftRightBytes<8>(v));
}

// Unsigned 32-bit lanes into the two 64-bit lanes of a total.
inline V4i addWidened(V4i total, V4i v)
{
    return add64(add64(total, interleaveLo(v, V4i::zero())), interleaveHi(v, V4i::zero()));
}

inline int16_t s16At(const int16_t* p)
{
    return loadAny(p);
}

inline int32_t maxAbsS16(const int16_t* p, uint32_t n)
{
    int32_t lo = s16At(p), hi = lo;
    uint32_t i = 0;
    if (n >= 8)
    {
        V4i mn = V4i::loadu(p), mx = mn;
        for (i = 8; n - i >= 8; i += 8)
        {
            const V4i v = V4i::loadu(p + i);
            mn = min16(mn, v);
            mx = max16(mx, v);
        }
        alignas(16) int16_t low[8], high[8];
        mn.store(low);
        mx.store(high);
        for (int j = 0; j < 8; ++j)
        {
            lo = low[j] < lo ? low[j] : lo;
            hi = high[j] > hi ? high[j] : hi;
        }
    }
    for (; i < n; ++i)
    {
        const int32_t x = s16At(p + i);
        lo = x < lo ? x : lo;
        hi = x > hi ? x : hi;
    }
    return -lo > hi ? -lo : hi;
}

// Magnitudes (32768 for -32768) in 32-bit lanes; the sum modulo 2^32.
inline uint32_t sumAbsS16(const int16_t* p, uint32_t n)
{
    V4i acc = V4i::zero();
    uint32_t i = 0;
    for (; n - i >= 8; i += 8)
    {
        const V4i v = V4i::loadu(p + i);
        acc = acc + abs32(widenLow16(v)) + abs32(widenHigh16(v));
    }
    alignas(16) uint32_t lanes[4];
    acc.store(lanes);
    uint32_t sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (; i < n; ++i)
    {
        const int32_t x = s16At(p + i);
        sum += static_cast<uint32_t>(x < 0 ? -x : x);
    }
    return sum;
}

// Pairs of squares (at most 2^31 each, unsigned) into one 64-bit total.
inline uint64_t sumSquaresS16(const int16_t* p, uint32_t n)
{
    V4i total = V4i::zero();
    uint32_t i = 0;
    for (; n - i >= 8; i += 8)
    {
        const V4i v = V4i::loadu(p + i);
        total = addWidened(total, multiplyAddPairs16(v, v));
    }
    uint64_t sum = sumLanes64(total);
    for (; i < n; ++i)
    {
        const int64_t x = s16At(p + i);
        sum += static_cast<uint64_t>(x * x);
    }
    return sum;
}

// |a - b| exactly, 0 to 65535, as unsigned 16-bit lanes: both offset by 0x8000, saturating both ways.
inline V4i absDiffU16(V4i a, V4i b)
{
    const V4i bias = V4i::broadcast16(static_cast<int16_t>(-32768));
    const V4i ua = bitXor(a, bias), ub = bitXor(b, bias);
    return bitOr(subSaturateU16(ua, ub), subSaturateU16(ub, ua));
}

inline int64_t absDiffAt(const int16_t* a, const int16_t* b, uint32_t i)
{
    const int64_t d = static_cast<int64_t>(s16At(a + i)) - s16At(b + i);
    return d < 0 ? -d : d;
}

inline int64_t maxAbsDiffS16(const int16_t* a, const int16_t* b, uint32_t n)
{
    int64_t best = 0;
    uint32_t i = 0;
    if (n >= 8)
    {
        // Unsigned maxima as signed ones of the values offset by 0x8000.
        const V4i bias = V4i::broadcast16(static_cast<int16_t>(-32768));
        V4i mx = bias;
        for (; n - i >= 8; i += 8)
            mx = max16(mx, bitXor(absDiffU16(V4i::loadu(a + i), V4i::loadu(b + i)), bias));
        alignas(16) int16_t lanes[8];
        mx.store(lanes);
        for (int16_t l : lanes)
            best = l + 32768 > best ? l + 32768 : best;
    }
    for (; i < n; ++i)
    {
        const int64_t d = absDiffAt(a, b, i);
        best = d > best ? d : best;
    }
    return best;
}

inline uint64_t sumAbsDiffS16(const int16_t* a, const int16_t* b, uint32_t n)
{
    V4i total = V4i::zero();
    uint32_t i = 0;
    for (; n - i >= 8; i += 8)
    {
        const V4i d = absDiffU16(V4i::loadu(a + i), V4i::loadu(b + i));
        const V4i wide = interleaveLo16(d, V4i::zero()) + interleaveHi16(d, V4i::zero());
        total = addWidened(total, wide);
    }
    uint64_t sum = sumLanes64(total);
    for (; i < n; ++i)
        sum += static_cast<uint64_t>(absDiffAt(a, b, i));
    return sum;
}

// One element at a time in 64-bit integers, two per step.
inline uint64_t sumSquaresDiffS16(const int16_t* a, const int16_t* b, uint32_t n)
{
    uint64_t s0 = 0, s1 = 0;
    uint32_t i = 0;
    for (; n - i >= 2; i += 2)
    {
        const int64_t d0 = absDiffAt(a, b, i), d1 = absDiffAt(a, b, i + 1);
        s0 += static_cast<uint64_t>(d0 * d0);
        s1 += static_cast<uint64_t>(d1 * d1);
    }
    if (i < n)
    {
        const int64_t d = absDiffAt(a, b, i);
        s0 += static_cast<uint64_t>(d * d);
    }
    return s0 + s1;
}
} // namespace
} // namespace norm_typed
} // namespace vpk::VP_CLASS_NS

// Sums of further element types beside the float32 sum, classes 0 to 4 (class 5 has none). The float types
// fix their order of additions as the float32 schemes do; the integer sums are exact (32-bit lanes per
// block, float64 across blocks), so any order gives the same bits.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>

#include "basic/stats_simd.h"
#include "basic/sum_kernels.h"

namespace vpk::VP_CLASS_NS
{
namespace sum_typed
{
// Sixteen-bit lanes summed in 32-bit lanes: at most 65536 / 4 elements of magnitude 2^15 per lane.
inline constexpr int32_t kIntBlock = 0x10000;

template <bool Aligned> inline V2d load2(const double* p)
{
    return Aligned ? V2d::load(p) : V2d::loadu(p);
}

inline double lo(V2d v)
{
    return lane0(v);
}

inline double hi(V2d v)
{
    return lane0(interleaveHi(v, v));
}

// Float64 values: a leading element 8 past a 16-byte boundary goes alone into lane 0; then pairs P0..P3
// over groups of 8, folded into P0, which takes the remaining groups of 4 and 2 and a last element.
template <bool Aligned> inline V2d sumF64Body(const double* p, int32_t n, V2d p0)
{
    if (n >= 8)
    {
        V2d p1 = V2d::broadcast(0.0), p2 = p1, p3 = p1;
        for (; n >= 8; n -= 8, p += 8)
        {
            p0 = p0 + load2<Aligned>(p);
            p1 = p1 + load2<Aligned>(p + 2);
            p2 = p2 + load2<Aligned>(p + 4);
            p3 = p3 + load2<Aligned>(p + 6);
        }
        p0 = (p0 + p1) + (p2 + p3);
    }
    for (; n >= 2; n -= 2, p += 2)
        p0 = p0 + load2<Aligned>(p);
    if (n == 1)
        p0 = p0 + V2d::loadLane0(p);
    return p0;
}

inline double sumF64(const double* p, int32_t n)
{
    V2d p0 = V2d::broadcast(0.0);
    if ((addressOf(p) & 15) == 8 && n > 0)
    {
        p0 = p0 + V2d::loadLane0(p);
        ++p;
        --n;
    }
    p0 = (addressOf(p) & 15) == 0 ? sumF64Body<true>(p, n, p0) : sumF64Body<false>(p, n, p0);
    return hi(p0) + lo(p0);
}

// Sixteen-bit integers, every Parts-th element from the first (int16: Parts 1; the real or imaginary parts of
// complex int16: Parts 2). Exact.
inline int64_t sumEvery(const int16_t* p, int64_t n, int64_t step)
{
    int64_t total = 0;
    for (int64_t i = 0; i < n; i += step)
        total += loadAny(p + i);
    return total;
}

inline int64_t laneTotal(V4i v)
{
    alignas(16) int32_t t[4];
    v.store(t);
    return static_cast<int64_t>(t[0]) + t[1] + t[2] + t[3];
}

// Sixteen-bit values in Parts interleaved parts: the elements before the first 16-byte boundary summed as
// integers, then blocks of 65536 elements summed exactly in 32-bit lanes (pairs multiplied by a weight of
// one for the part's lanes, zero for the other's), each block's total carried into the part's float64
// accumulator. Odd addresses never reach a boundary and use unaligned loads throughout.
template <int Parts, bool Aligned> inline void sumS16Blocks(const int16_t* p, int64_t n, int first, double* d)
{
    V4i weight[Parts];
    for (int q = 0; q < Parts; ++q)
        weight[q] = Parts == 1 ? V4i::broadcast16(1) : q == 0 ? V4i::broadcast(1) : V4i::broadcast(0x10000);
    while (n > 0)
    {
        const int64_t m = n < kIntBlock ? n : kIntBlock;
        V4i acc[Parts];
        for (int q = 0; q < Parts; ++q)
            acc[q] = V4i::zero();
        const int16_t* s = p;
        for (int64_t g = m / 8; g > 0; --g, s += 8)
        {
            const V4i x = Aligned ? V4i::load(s) : V4i::loadu(s);
            for (int q = 0; q < Parts; ++q)
                acc[q] = acc[q] + multiplyAddPairs16(x, weight[q]);
        }
        for (int q = 0; q < Parts; ++q)
        {
            // acc[q] holds the elements k = q mod Parts of the aligned part (every group of 8 keeps the
            // parity), which belong to part (first + q) mod Parts.
            const int64_t skip = q;
            const int64_t rest = m % 8;
            const int64_t tail = rest > skip ? sumEvery(s + skip, rest - skip, Parts) : 0;
            d[(first + q) % Parts] += static_cast<double>(laneTotal(acc[q]) + tail);
        }
        p += m;
        n -= m;
    }
}

template <int Parts> inline void sumS16(const int16_t* p, int64_t n, double* d)
{
    for (int q = 0; q < Parts; ++q)
        d[q] = 0.0;
    const bool oddAddress = (addressOf(p) & 1) != 0;
    int64_t head = oddAddress ? 0 : static_cast<int64_t>((16 - (addressOf(p) & 15)) & 15) / 2;
    if (head > n)
        head = n;
    for (int q = 0; q < Parts; ++q)
        d[q] += static_cast<double>(head > q ? sumEvery(p + q, head - q, Parts) : 0);
    const int first = static_cast<int>(head % Parts);
    if (oddAddress)
        sumS16Blocks<Parts, false>(p + head, n - head, first, d);
    else
        sumS16Blocks<Parts, true>(p + head, n - head, first, d);
}

// Float64 sum to int32: times 2^-scale (the factor built in the exponent field, clamped to 0..2047, so a
// large scale gives 0 and a very negative one +infinity), clamped to the int32 range, rounded by the MXCSR.
inline int32_t scaleToInt32(double sum, int32_t scale)
{
    int64_t e = 1023 - static_cast<int64_t>(scale);
    e = e < 0 ? 0 : e > 2047 ? 2047 : e;
    const V2d factor = asDoubles(V4i::lane0Only64(e << 52));
    V2d v = mulLane0(V2d::lane0Only(sum), factor);
    // The running value first: a NaN product becomes the lower bound.
    v = maxLane0(v, V2d::lane0Only(-2147483648.0));
    v = minLane0(v, V2d::lane0Only(2147483647.0));
    return roundLane0ToInt(v);
}

// Complex float32 under the block scheme: 2 n float32 values, the head's elements alternately into the
// real and imaginary accumulators, the blocks' lanes 0 and 2 into the part the first aligned value holds.
inline void sumBlockedC32(const float* p, int64_t n, double d[2])
{
    double acc[2] = {0.0, 0.0};
    int part = 0;
    for (; n > 0 && (addressOf(p) & 15) >= 4; --n, ++p, part ^= 1)
        acc[part] += static_cast<double>(loadAny(p));
    if (n > 0)
    {
        float partial[2];
        for (; n >= kSumBlock; n -= kSumBlock)
        {
            sumBlockStepAny(p, kSumBlock, partial);
            acc[part] += static_cast<double>(partial[0]);
            acc[part ^ 1] += static_cast<double>(partial[1]);
        }
        sumBlockStepAny(p, static_cast<int32_t>(n), partial);
        acc[part] += static_cast<double>(partial[0]);
        acc[part ^ 1] += static_cast<double>(partial[1]);
    }
    d[0] = acc[0];
    d[1] = acc[1];
}

// Complex float64: pairs P0..P3 over groups of 4 values, folded as (P0 + P2) + (P1 + P3), then groups of 2
// and a last value into P0. Lanes are (re, im) for a 16-byte aligned or any unaligned source.
template <bool Aligned> inline V2d sumC64Body(const double* p, int64_t n)
{
    V2d p0 = V2d::broadcast(0.0);
    if (n >= 4)
    {
        V2d p1 = p0, p2 = p0, p3 = p0;
        for (; n >= 4; n -= 4, p += 8)
        {
            p0 = p0 + load2<Aligned>(p);
            p1 = p1 + load2<Aligned>(p + 2);
            p2 = p2 + load2<Aligned>(p + 4);
            p3 = p3 + load2<Aligned>(p + 6);
        }
        p0 = (p0 + p2) + (p1 + p3);
    }
    for (; n >= 1; --n, p += 2)
        p0 = p0 + load2<Aligned>(p);
    return p0;
}

inline void sumC64(const double* p, int64_t n, double d[2])
{
    if ((addressOf(p) & 15) != 8 || n <= 0)
    {
        const V2d s = (addressOf(p) & 15) == 0 ? sumC64Body<true>(p, n) : sumC64Body<false>(p, n);
        d[0] = lo(s);
        d[1] = hi(s);
        return;
    }
    // 8 past a boundary: aligned pairs (im k, re k + 1) over the n - 1 pairs between the first real part
    // and the last imaginary part, which are added afterwards; lanes sorted back at the end.
    const V2d s = sumC64Body<true>(p + 1, n - 1);
    d[0] = hi(s) + loadAny(p);
    d[1] = lo(s) + loadAny(p + 2 * n - 1);
}

// Complex float32 in float64, no head: P0..P3 over groups of 4 values, P0 += P2, P1 += P3, a remaining
// pair into P0 and P1, a last value into P0; result P0 + P1.
inline V2d complexAsDoubles(const float* p)
{
    return toDoubles(ldPair(p));
}

inline void sumF64AccC32(const float* p, int64_t n, double d[2])
{
    V2d p0 = V2d::broadcast(0.0), p1 = p0, p2 = p0, p3 = p0;
    for (; n >= 4; n -= 4, p += 8)
    {
        p0 = p0 + complexAsDoubles(p);
        p1 = p1 + complexAsDoubles(p + 2);
        p2 = p2 + complexAsDoubles(p + 4);
        p3 = p3 + complexAsDoubles(p + 6);
    }
    p0 = p0 + p2;
    p1 = p1 + p3;
    if (n >= 2)
    {
        p0 = p0 + complexAsDoubles(p);
        p1 = p1 + complexAsDoubles(p + 2);
        p += 4;
        n -= 2;
    }
    if (n == 1)
        p0 = p0 + complexAsDoubles(p);
    const V2d s = p0 + p1;
    d[0] = lo(s);
    d[1] = hi(s);
}
} // namespace sum_typed
} // namespace vpk::VP_CLASS_NS

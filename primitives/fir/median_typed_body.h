// Median window kernels for float64, int16 and uint8 samples: the min/max networks of the float32 filter
// on 2, 8 or 16 lanes per 16-byte vector, in place with replicated edges. Every class compiles the same
// SSE2 operations, so all class copies give the same bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "fir/median_body.h"

namespace vpk::VP_CLASS_NS::median
{
// One sample with the min/max of the vector lanes: the second operand wins on a tie or a NaN, so the
// scalar head and tail compute what the lanes compute.
template <typename T> struct One
{
    T v;
    friend One min(One a, One b) { return a.v < b.v ? a : b; }
    friend One max(One a, One b) { return a.v > b.v ? a : b; }
};

// The integer lanes of one V4i: the network's min and max on int16 or uint8 lanes.
struct I16x8
{
    V4i v;
    friend I16x8 min(I16x8 a, I16x8 b) { return {min16(a.v, b.v)}; }
    friend I16x8 max(I16x8 a, I16x8 b) { return {max16(a.v, b.v)}; }
};

struct U8x16
{
    V4i v;
    friend U8x16 min(U8x16 a, U8x16 b) { return {minU8(a.v, b.v)}; }
    friend U8x16 max(U8x16 a, U8x16 b) { return {maxU8(a.v, b.v)}; }
};

// Loads, stores and the integer view of one 16-byte vector of each sample type.
template <typename T> struct Lanes;

template <> struct Lanes<double>
{
    using Vec = V2d;
    static Vec load(const double* p) { return V2d::load(p); }
    static Vec loadu(const double* p) { return V2d::loadu(p); }
    static void store(double* p, Vec a) { a.store(p); }
    static void storeu(double* p, Vec a) { a.storeu(p); }
    static V4i bits(Vec a) { return asInts(a); }
    static Vec fromBits(V4i a) { return asDoubles(a); }
};

template <typename T, typename V> struct IntegerLanes
{
    using Vec = V;
    static Vec load(const T* p) { return {V4i::load(p)}; }
    static Vec loadu(const T* p) { return {V4i::loadu(p)}; }
    static void store(T* p, Vec a) { a.v.store(p); }
    static void storeu(T* p, Vec a) { a.v.storeu(p); }
    static V4i bits(Vec a) { return a.v; }
    static Vec fromBits(V4i a) { return {a}; }
};
template <> struct Lanes<int16_t> : IntegerLanes<int16_t, I16x8>
{
};
template <> struct Lanes<uint8_t> : IntegerLanes<uint8_t, U8x16>
{
};

// The window geometry of one kernel: L lanes per vector, half width K, R vectors on each side of the
// current one to reach every neighbour, U output vectors per loop step.
template <typename T, int B, int U> struct Geometry
{
    static constexpr int32_t L = static_cast<int32_t>(16 / sizeof(T));
    static constexpr int32_t K = (B - 1) / 2;
    static constexpr int32_t R = (K + L - 1) / L;
    // Samples one loop step reads from its first output position on.
    static constexpr int32_t kStepSpan = U * L + R * L;
    // Longest stretch the scalar head or tail keeps aside.
    static constexpr int32_t kSaved = 2 * R * L + U * L + L;
};

// Lanes s..L-1 of lo followed by lanes 0..s-1 of hi (SSE2 byte shifts in every class).
template <typename T, int S>
inline typename Lanes<T>::Vec alignLanes(typename Lanes<T>::Vec lo, typename Lanes<T>::Vec hi)
{
    constexpr int L = static_cast<int>(16 / sizeof(T));
    if constexpr (S == 0)
        return lo;
    else
    {
        static_assert(S > 0 && S < L);
        constexpr int bytes = S * static_cast<int>(sizeof(T));
        const V4i l = Lanes<T>::bits(lo), h = Lanes<T>::bits(hi);
        return Lanes<T>::fromBits(bitOr(shiftRightBytes<bytes>(l), shiftLeftBytes<16 - bytes>(h)));
    }
}

// Samples i + Off of the lanes of the current vector w[R], from the unfiltered vectors w[0..2R].
template <typename T, int R, int Off>
inline typename Lanes<T>::Vec neighbours(const typename Lanes<T>::Vec* w)
{
    constexpr int L = static_cast<int>(16 / sizeof(T));
    constexpr int q = Off >= 0 ? Off / L : -((-Off + L - 1) / L);
    constexpr int s = Off - q * L;
    if constexpr (s == 0)
        return w[R + q];
    else
        return alignLanes<T, s>(w[R + q], w[R + q + 1]);
}

template <typename T, int B, int R, int... D>
inline typename Lanes<T>::Vec outputVector(const typename Lanes<T>::Vec* w, std::integer_sequence<int, D...>)
{
    constexpr int K = (B - 1) / 2;
    const typename Lanes<T>::Vec win[B] = {neighbours<T, R, D - K>(w)...};
    return network<B>(win);
}

// Outputs lo..hi from unfiltered samples kept aside: saved[j - base] is x[j]; indices outside the array
// read the nearest end sample.
template <int B, typename T>
inline void savedOutputs(T* x, const T* saved, int32_t base, int32_t n, T first, T last, int32_t lo,
                         int32_t hi)
{
    constexpr int32_t K = (B - 1) / 2;
    for (int32_t i = lo; i <= hi; ++i)
    {
        One<T> w[B];
        for (int32_t d = 0; d < B; ++d)
        {
            const int32_t j = i - K + d;
            w[d].v = j <= 0 ? first : j >= n - 1 ? last : saved[j - base];
        }
        storeAny(x + i, network<B>(w).v);
    }
}

// The vector part from position p on: U output vectors per step while the step's samples lie inside the
// array. w[0..2R-1] holds the unfiltered vectors at p - R*L .. p + (R-1)*L on entry and on return.
template <int B, int U, bool Aligned, typename T>
inline int32_t vectorPart(T* x, int32_t n, int32_t p, typename Lanes<T>::Vec* w)
{
    using G = Geometry<T, B, U>;
    using Ln = Lanes<T>;
    if constexpr (std::is_same_v<T, double> && B == 5)
    {
        // Two lanes: the pair (x[i], x[i+1]) of output i is the pair (x[i-2], x[i-1]) of output i + 2,
        // the same lane of the next vector, so its minimum and maximum are carried, not recomputed. The
        // operands meet in the order of the five-sample network, so the bits are the network's.
        typename Ln::Vec lo = min(w[0], alignLanes<T, 1>(w[0], w[1])),
                         hi = max(w[0], alignLanes<T, 1>(w[0], w[1]));
        for (; p + G::kStepSpan <= n; p += U * G::L)
            for (int32_t u = 0; u < U; ++u)
            {
                T* const at = x + p + u * G::L;
                w[2] = Aligned ? Ln::load(at + G::L) : Ln::loadu(at + G::L);
                const typename Ln::Vec next = alignLanes<T, 1>(w[1], w[2]);
                const typename Ln::Vec loNext = min(w[1], next), hiNext = max(w[1], next);
                const typename Ln::Vec y = med3(max(lo, loNext), w[2], min(hi, hiNext));
                if constexpr (Aligned)
                    Ln::store(at, y);
                else
                    Ln::storeu(at, y);
                lo = loNext;
                hi = hiNext;
                w[0] = w[1];
                w[1] = w[2];
            }
        return p;
    }
    for (; p + G::kStepSpan <= n; p += U * G::L)
    {
        for (int32_t u = 0; u < U; ++u)
        {
            T* const at = x + p + u * G::L;
            w[2 * G::R] = Aligned ? Ln::load(at + G::R * G::L) : Ln::loadu(at + G::R * G::L);
            const typename Ln::Vec y = outputVector<T, B, G::R>(w, std::make_integer_sequence<int, B>{});
            if constexpr (Aligned)
                Ln::store(at, y);
            else
                Ln::storeu(at, y);
            for (int32_t j = 0; j < 2 * G::R; ++j)
                w[j] = w[j + 1];
        }
    }
    return p;
}

// Filters x[0..n-1] in place with the B-sample window; n <= 2 leaves the array unread. Outputs up to the
// first 16-byte boundary come one at a time from a saved copy of the head, then U vectors of outputs per
// step (aligned where the samples can reach a boundary: an int16 array at an odd address runs unaligned
// from one byte past a boundary), the unfiltered vectors before the current one carried in registers;
// the last outputs again from a saved copy. Nothing outside the n samples is read or written. The first
// and last samples are their own replicated-edge medians, so storing them or not changes nothing.
template <int B, int U, typename T> inline void typedWindow(T* x, int32_t n)
{
    using G = Geometry<T, B, U>;
    using Ln = Lanes<T>;
    using Vec = typename Ln::Vec;
    if (n < 3)
        return;
    const uintptr_t addr = addressOf(x);
    const bool aligned = addr % sizeof(T) == 0;
    const uintptr_t target = aligned ? 16u : 17u;
    const int32_t head = static_cast<int32_t>(((target - (addr & 15u)) & 15u) / sizeof(T));
    const T first = loadAny(x), last = loadAny(x + n - 1);
    T saved[G::kSaved];
    if (head + G::kStepSpan > n)
    {
        for (int32_t i = 0; i < n; ++i)
            saved[i] = loadAny(x + i);
        savedOutputs<B>(x, saved, 0, n, first, last, 1, n - 2);
        return;
    }

    // Unfiltered samples head - R*L .. head - 1 (copies of x[0] before the array) and the head itself.
    T before[G::R * G::L];
    for (int32_t j = 0; j < G::R * G::L; ++j)
    {
        const int32_t i = head - G::R * G::L + j;
        before[j] = loadAny(x + (i < 0 ? 0 : i));
    }
    for (int32_t i = 0; i < head + G::K; ++i)
        saved[i] = loadAny(x + i);
    savedOutputs<B>(x, saved, 0, n, first, last, 1, head - 1);

    Vec w[2 * G::R + 1];
    for (int32_t j = 0; j < G::R; ++j)
    {
        w[j] = Ln::loadu(before + j * G::L);
        w[G::R + j] = Ln::loadu(x + head + j * G::L);
    }
    const int32_t p =
        aligned ? vectorPart<B, U, true>(x, n, head, w) : vectorPart<B, U, false>(x, n, head, w);

    // x[p..n-1] is still unfiltered in memory; w[0..R-1] holds the unfiltered x[p - R*L .. p-1].
    const int32_t base = p - G::R * G::L;
    for (int32_t j = 0; j < G::R; ++j)
        Ln::storeu(saved + j * G::L, w[j]);
    for (int32_t i = p; i < n; ++i)
        saved[i - base] = loadAny(x + i);
    savedOutputs<B>(x, saved, base, n, first, last, p, n - 2);
}
} // namespace vpk::VP_CLASS_NS::median

// Bodies of the bit-reversal permutations of classes 0-3, written once over the element width. Elements
// are moved as byte patterns through memcpy (eight-byte ones two at a time in 16-byte vectors), so every
// alignment of the caller's array is handled by the same code.
#pragma once

#include <cstdint>
#include <cstring>

#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
struct Wide
{
    uint64_t lo, hi;
};
template <int W> struct ElementOf;
template <> struct ElementOf<4>
{
    using T = uint32_t;
};
template <> struct ElementOf<8>
{
    using T = uint64_t;
};
template <> struct ElementOf<16>
{
    using T = Wide;
};

template <int W> inline typename ElementOf<W>::T load(const unsigned char* x, int32_t i)
{
    typename ElementOf<W>::T v;
    std::memcpy(&v, x + static_cast<int64_t>(i) * W, W);
    return v;
}
template <int W> inline void store(unsigned char* x, int32_t i, typename ElementOf<W>::T v)
{
    std::memcpy(x + static_cast<int64_t>(i) * W, &v, W);
}
template <int W> inline void exchange(unsigned char* x, int32_t i, int32_t j)
{
    const auto a = load<W>(x, i);
    store<W>(x, i, load<W>(x, j));
    store<W>(x, j, a);
}

constexpr int32_t kRev2[4] = {0, 2, 1, 3};

// ---- index-table scheme: x = Q·N/4 + 4j + l goes to rev2(l)·N/4 + 4 rev(j) + rev2(Q)
template <int W> struct BlockSet
{
    typename ElementOf<W>::T v[16]; // v[4Q + l]
};

// Eight-byte elements (the FFT's complex values) move two at a time: each run of four is two 16-byte
// vectors, and the transposition is done by unpacking pairs of runs.
struct PairSet
{
    V2d lo[4], hi[4]; // run q: elements 0-1 and 2-3
};

inline PairSet loadPairs(const unsigned char* x, int32_t quarter, int32_t j)
{
    PairSet b;
    for (int32_t q = 0; q < 4; ++q)
    {
        const auto* p = reinterpret_cast<const double*>(x + 8 * (static_cast<int64_t>(q) * quarter + 4 * j));
        b.lo[q] = V2d::loadu(p);
        b.hi[q] = V2d::loadu(p + 2);
    }
    return b;
}

// Run rev2(l) of block j receives element l of the runs 0, 2, 1, 3.
inline void storePairsTransposed(unsigned char* x, int32_t quarter, int32_t j, const PairSet& b)
{
    auto* base = reinterpret_cast<double*>(x + 8 * 4 * static_cast<int64_t>(j));
    const int64_t runs[4] = {0, 2 * static_cast<int64_t>(quarter), quarter,
                             3 * static_cast<int64_t>(quarter)};
    interleaveLo(b.lo[0], b.lo[2]).storeu(base + runs[0]);
    interleaveLo(b.lo[1], b.lo[3]).storeu(base + runs[0] + 2);
    interleaveHi(b.lo[0], b.lo[2]).storeu(base + runs[1]);
    interleaveHi(b.lo[1], b.lo[3]).storeu(base + runs[1] + 2);
    interleaveLo(b.hi[0], b.hi[2]).storeu(base + runs[2]);
    interleaveLo(b.hi[1], b.hi[3]).storeu(base + runs[2] + 2);
    interleaveHi(b.hi[0], b.hi[2]).storeu(base + runs[3]);
    interleaveHi(b.hi[1], b.hi[3]).storeu(base + runs[3] + 2);
}

template <int W> inline BlockSet<W> loadBlocks(const unsigned char* x, int32_t quarter, int32_t j)
{
    BlockSet<W> b;
    for (int32_t q = 0; q < 4; ++q)
        for (int32_t l = 0; l < 4; ++l)
            b.v[4 * q + l] = load<W>(x, q * quarter + 4 * j + l);
    return b;
}

template <int W>
inline void storeTransposed(unsigned char* x, int32_t quarter, int32_t j, const BlockSet<W>& b)
{
    for (int32_t q = 0; q < 4; ++q)
        for (int32_t l = 0; l < 4; ++l)
            store<W>(x, kRev2[l] * quarter + 4 * j + kRev2[q], b.v[4 * q + l]);
}

template <int W> struct Blocks
{
    static BlockSet<W> load(const unsigned char* x, int32_t quarter, int32_t j)
    {
        return loadBlocks<W>(x, quarter, j);
    }
    static void store(unsigned char* x, int32_t quarter, int32_t j, const BlockSet<W>& b)
    {
        storeTransposed<W>(x, quarter, j, b);
    }
};
template <> struct Blocks<8>
{
    static PairSet load(const unsigned char* x, int32_t quarter, int32_t j)
    {
        return loadPairs(x, quarter, j);
    }
    static void store(unsigned char* x, int32_t quarter, int32_t j, const PairSet& b)
    {
        storePairsTransposed(x, quarter, j, b);
    }
};

template <int W> void indexInplace(void* data, int32_t n, const int32_t* table)
{
    auto* x = static_cast<unsigned char*>(data);
    if (n == 8)
    {
        exchange<W>(x, 1, 4);
        exchange<W>(x, 3, 6);
        return;
    }
    const int32_t quarter = n / 4;
    for (int32_t j = n / 16 - 1; j >= 0; --j)
    {
        const int32_t partner = table[j] / 8;
        if (partner < j)
            continue; // exchanged when the walk passed the partner
        const auto a = Blocks<W>::load(x, quarter, j);
        if (partner == j)
        {
            Blocks<W>::store(x, quarter, j, a);
            continue;
        }
        const auto b = Blocks<W>::load(x, quarter, partner);
        Blocks<W>::store(x, quarter, partner, a);
        Blocks<W>::store(x, quarter, j, b);
    }
}

// Up to `sequentialReads` elements the source is read in order (the destination scattered); above it the
// destination is written in order, which is the cheaper side once the array leaves the caches.
template <int W>
void indexOutOfPlace(const void* src, void* dst, int32_t n, const int32_t* table, int32_t sequentialReads)
{
    const auto* s = static_cast<const unsigned char*>(src);
    auto* d = static_cast<unsigned char*>(dst);
    if (n == 8)
    {
        constexpr int32_t kOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        for (int32_t i = 0; i < 8; ++i)
            store<W>(d, i, load<W>(s, kOrder[i]));
        return;
    }
    const int32_t quarter = n / 4;
    if (n <= sequentialReads)
        for (int32_t j = n / 16 - 1; j >= 0; --j)
            Blocks<W>::store(d, quarter, table[j] / 8, Blocks<W>::load(s, quarter, j));
    else
        for (int32_t j = 0; j < n / 16; ++j)
            Blocks<W>::store(d, quarter, j, Blocks<W>::load(s, quarter, table[j] / 8));
}

// ---- swap-table scheme: x = h·N/2 + 2k + l goes to l·N/2 + 2 rev(k) + h
template <int W> void swapInplace(void* data, int32_t n, const int32_t* table)
{
    if (n < 4)
        return;
    auto* x = static_cast<unsigned char*>(data);
    const int32_t half = n / 2;
    const int32_t* t = table;
    if constexpr (W == 8)
    {
        // Eight-byte elements: the two elements of a middle index in each half are one 16-byte vector, and
        // the four exchanges of a pair are two unpacks of the partner's vectors.
        auto at = [&](int32_t i) { return reinterpret_cast<double*>(x + 8 * static_cast<int64_t>(i)); };
        auto pair = [&](int32_t k, int32_t r)
        {
            const V2d a = V2d::loadu(at(2 * k)), b = V2d::loadu(at(half + 2 * k));
            const V2d c = V2d::loadu(at(2 * r)), d = V2d::loadu(at(half + 2 * r));
            interleaveLo(c, d).storeu(at(2 * k));
            interleaveHi(c, d).storeu(at(half + 2 * k));
            interleaveLo(a, b).storeu(at(2 * r));
            interleaveHi(a, b).storeu(at(half + 2 * r));
        };
        auto self = [&](int32_t k)
        {
            const V2d a = V2d::loadu(at(2 * k)), b = V2d::loadu(at(half + 2 * k));
            interleaveLo(a, b).storeu(at(2 * k));
            interleaveHi(a, b).storeu(at(half + 2 * k));
        };
        for (; *t != 0; t += 2)
            pair(t[0] / 4, t[1] / 4);
        self(0); // the 0 that ends the pairs
        for (++t; *t != 0; ++t)
            self(*t / 4);
        return;
    }
    for (; *t != 0; t += 2)
    {
        const int32_t k = t[0] / 4, r = t[1] / 4;
        exchange<W>(x, 2 * k, 2 * r);
        exchange<W>(x, 2 * k + 1, half + 2 * r);
        exchange<W>(x, half + 2 * k, 2 * r + 1);
        exchange<W>(x, half + 2 * k + 1, half + 2 * r + 1);
    }
    // The 0 that ends the pairs stands for k = 0, the first self-reversed middle index.
    exchange<W>(x, 1, half);
    for (++t; *t != 0; ++t)
    {
        const int32_t k = *t / 4;
        exchange<W>(x, 2 * k + 1, half + 2 * k);
    }
}

template <int W> void swapOutOfPlace(const void* src, void* dst, int32_t n, const int32_t* table)
{
    const auto* s = static_cast<const unsigned char*>(src);
    auto* d = static_cast<unsigned char*>(dst);
    if (n < 8)
    {
        store<W>(d, 0, load<W>(s, 0));
        if (n >= 2)
            store<W>(d, n - 1, load<W>(s, n - 1));
        if (n == 4)
        {
            store<W>(d, 1, load<W>(s, 2));
            store<W>(d, 2, load<W>(s, 1));
        }
        return;
    }
    const int32_t half = n / 2;
    // The four elements of middle index k land at the middle index r.
    auto place = [&](int32_t k, int32_t r)
    {
        for (int32_t h = 0; h < 2; ++h)
            for (int32_t l = 0; l < 2; ++l)
                store<W>(d, l * half + 2 * r + h, load<W>(s, h * half + 2 * k + l));
    };
    const int32_t* t = table;
    for (; *t != 0; t += 2)
    {
        place(t[0] / 4, t[1] / 4);
        place(t[1] / 4, t[0] / 4);
    }
    place(0, 0);
    for (++t; *t != 0; ++t)
        place(*t / 4, *t / 4);
}
} // namespace
} // namespace vpk::VP_CLASS_NS

// Bodies of the bit-reversal permutations of classes 0-3, written once over the element width. Elements
// move as bit patterns through vector moves and shuffles that never inspect a value (four-byte runs as one
// vector, eight-byte elements two at a time, sixteen-byte ones through memcpy), and every move accepts any
// address, so all alignments of the caller's array take the same code and give the same bytes.
#pragma once

#include <cstdint>
#include <cstring>

#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
struct Bytes16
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
    using T = Bytes16;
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

// Four-byte elements: a run of four is one vector; loading the runs in the order 0, 2, 1, 3 and transposing
// leaves in row l exactly run rev2(l) of the destination block.
struct RunSet
{
    V4f row[4];
};

inline RunSet loadRuns(const unsigned char* x, int32_t quarter, int32_t j)
{
    auto run = [&](int64_t q)
    { return V4f::loadu(reinterpret_cast<const float*>(x + 4 * (q * quarter + 4 * j))); };
    RunSet b{{run(0), run(2), run(1), run(3)}};
    transpose(b.row[0], b.row[1], b.row[2], b.row[3]);
    return b;
}

inline void storeRuns(unsigned char* x, int32_t quarter, int32_t j, const RunSet& b)
{
    auto* base = reinterpret_cast<float*>(x + 4 * 4 * static_cast<int64_t>(j));
    for (int32_t l = 0; l < 4; ++l)
        b.row[l].storeu(base + static_cast<int64_t>(kRev2[l]) * quarter);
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
template <> struct Blocks<4>
{
    static RunSet load(const unsigned char* x, int32_t quarter, int32_t j) { return loadRuns(x, quarter, j); }
    static void store(unsigned char* x, int32_t quarter, int32_t j, const RunSet& b)
    {
        storeRuns(x, quarter, j, b);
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
// The two neighbours 2k, 2k+1 of one half are moved together; interleaving them with the two of the other
// half gives the destination's pairs (h, l) -> (l, h): lanes (a0 b0) go to the first half, (a1 b1) to the
// second. Four-byte elements take 8-byte loads and stores, eight-byte ones 16-byte vectors.
template <int W> struct Neighbours;
template <> struct Neighbours<4>
{
    using V = V4f;
    static V load(const unsigned char* x, int64_t i)
    {
        return V4f::loadLow64(reinterpret_cast<const float*>(x + 4 * i));
    }
    static void store(unsigned char* x, int64_t first, int64_t second, V a, V b)
    {
        const V4f both = interleaveLo(a, b);
        both.storeLow64(reinterpret_cast<float*>(x + 4 * first));
        both.storeHigh64(reinterpret_cast<float*>(x + 4 * second));
    }
};
template <> struct Neighbours<8>
{
    using V = V2d;
    static V load(const unsigned char* x, int64_t i)
    {
        return V2d::loadu(reinterpret_cast<const double*>(x + 8 * i));
    }
    static void store(unsigned char* x, int64_t first, int64_t second, V a, V b)
    {
        interleaveLo(a, b).storeu(reinterpret_cast<double*>(x + 8 * first));
        interleaveHi(a, b).storeu(reinterpret_cast<double*>(x + 8 * second));
    }
};
// Sixteen-byte elements: each is a vector's width already, so they move whole, with nothing to interleave.
template <> struct Neighbours<16>
{
    struct V
    {
        Bytes16 e[2];
    };
    static V load(const unsigned char* x, int64_t i)
    {
        V v;
        std::memcpy(v.e, x + 16 * i, 32);
        return v;
    }
    static void store(unsigned char* x, int64_t first, int64_t second, V a, V b)
    {
        const Bytes16 lo[2] = {a.e[0], b.e[0]}, hi[2] = {a.e[1], b.e[1]};
        std::memcpy(x + 16 * first, lo, 32);
        std::memcpy(x + 16 * second, hi, 32);
    }
};

// Quad k of src goes to quad r of dst (dst may be src when every load of a step precedes its stores).
template <int W>
inline void placeQuad(const unsigned char* s, unsigned char* d, int32_t half, int32_t k, int32_t r)
{
    using N = Neighbours<W>;
    const auto a = N::load(s, 2 * k), b = N::load(s, half + 2 * k);
    N::store(d, 2 * r, half + 2 * r, a, b);
}

template <int W> void swapInplace(void* data, int32_t n, const int32_t* table)
{
    if (n < 4)
        return;
    using N = Neighbours<W>;
    auto* x = static_cast<unsigned char*>(data);
    const int32_t half = n / 2;
    const int32_t* t = table;
    for (; *t != 0; t += 2)
    {
        const int32_t k = t[0] / 4, r = t[1] / 4;
        const auto a = N::load(x, 2 * k), b = N::load(x, half + 2 * k);
        const auto c = N::load(x, 2 * r), d = N::load(x, half + 2 * r);
        N::store(x, 2 * k, half + 2 * k, c, d);
        N::store(x, 2 * r, half + 2 * r, a, b);
    }
    // The 0 that ends the pairs stands for k = 0, the first self-reversed middle index.
    placeQuad<W>(x, x, half, 0, 0);
    for (++t; *t != 0; ++t)
        placeQuad<W>(x, x, half, *t / 4, *t / 4);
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
    const int32_t* t = table;
    for (; *t != 0; t += 2)
    {
        placeQuad<W>(s, d, half, t[0] / 4, t[1] / 4);
        placeQuad<W>(s, d, half, t[1] / 4, t[0] / 4);
    }
    placeQuad<W>(s, d, half, 0, 0);
    for (++t; *t != 0; ++t)
        placeQuad<W>(s, d, half, *t / 4, *t / 4);
}
} // namespace
} // namespace vpk::VP_CLASS_NS

// Large-order complex FFT of the class-4 and class-5 kernel sets, written once over the class's vector type
// and plan. The whole array is bit reversed once; it is then split into 2^s contiguous sub-transforms (run
// by the class's permuted mixed-radix kernels, or split again), and the last s stages run as radix-8 and
// radix-4 passes over gathered blocks of 64 columns, so every step works on memory that fits the caches.
// The data stay in the split layout (V real parts, V imaginary parts) from the first sub-transform to the
// final scatter. Stamped by fft_large_class.inc; the stamping file supplies a traits struct:
//   Vec, Plan                               vector type and order plan (fft_wide_kernels.h)
//   permutedForward, permutedInverse        permuted mixed-radix kernels (data, n, twiddles, work, natural)
//   mulScalar, copyBytes                    the class's scaling and copy variants
#pragma once

#include <cstdint>

#include "fft/fft_butterflies.h"
#include "fft/sse41_avx/fft_wide_kernels.h"

namespace vpk::VP_CLASS_NS::wide
{
namespace
{
constexpr int32_t kTileValues = 4096;
constexpr int32_t kFirstTiledOrder = 19;  // from here the bit reversal works on 64 x 64 tiles
constexpr int32_t kFirstCopiedOrder = 23; // out of place from here: copy first, then permute in place
constexpr int32_t kCopyChunk = 8388608;   // values per copy call (64 MiB)
constexpr float kPassSqrtHalf = 0.70710677f;

// ---- Split layout to interleaved pairs
inline void storeInterleaved(float* d, V4f re, V4f im)
{
    interleaveLo(re, im).storeu(d);
    interleaveHi(re, im).storeu(d + 4);
}
#if defined(__AVX__)
inline void storeInterleaved(float* d, V8f re, V8f im)
{
    const V8f lo = interleaveLo(re, im); // values 0, 1 | 4, 5
    const V8f hi = interleaveHi(re, im); // values 2, 3 | 6, 7
    lowHalves(lo, hi).storeu(d);
    highHalves(lo, hi).storeu(d + 8);
}
#endif

// ---- Gather and scatter of column blocks (stride and width in complex values)
template <class Vec> void gather(const float* src, float* block, int32_t stride, int32_t rows, int32_t width)
{
    constexpr int L = LanesOf<Vec>::value;
    for (int32_t r = 0; r < rows; ++r)
    {
        const float* s = src + int64_t{2} * r * stride;
        float* d = block + 2 * r * width;
        for (int32_t i = 0; i < 2 * width; i += 2 * L)
        {
            Vec::loadu(s + i).store(d + i);
            Vec::loadu(s + i + L).store(d + i + L);
        }
    }
}

template <class Vec>
void scatter(float* dst, const float* block, int32_t stride, int32_t rows, int32_t width, bool interleave)
{
    constexpr int L = LanesOf<Vec>::value;
    for (int32_t r = 0; r < rows; ++r)
    {
        float* d = dst + int64_t{2} * r * stride;
        const float* s = block + 2 * r * width;
        for (int32_t i = 0; i < 2 * width; i += 2 * L)
        {
            const Vec re = Vec::load(s + i), im = Vec::load(s + i + L);
            if (interleave)
                storeInterleaved(d + i, re, im);
            else
            {
                re.storeu(d + i);
                im.storeu(d + i + L);
            }
        }
    }
}

// ---- Column passes on rows of m values in split layout
// Row of logical input j: the bit reversal of j over log2(R) bits.
template <int R> constexpr int rowOf(int j)
{
    return R == 4 ? ((j & 1) << 1 | j >> 1) : ((j & 1) << 2 | (j & 2) | j >> 2);
}
// Radix-R pass over `groups` groups of R rows. Row rev(j) holds logical input j, whose twiddle is slot
// j - 1; every group reads the same twiddles.
template <class Vec, int R, bool Inverse> void pass(float* data, int32_t m, int32_t groups, const float* tw)
{
    constexpr int L = LanesOf<Vec>::value;
    for (int32_t g = 0; g < groups; ++g)
    {
        float* base = data + int64_t{2} * g * R * m;
        const float* twp = tw;
        for (int32_t k = 0; k < m; k += L, twp += 2 * L * (R - 1))
        {
            auto get = [&](int j)
            {
                const int row = rowOf<R>(j);
                const CV<Vec> a = loadGroup<Vec>(base + 2 * (k + row * m));
                return j == 0 ? a
                              : twiddle<Inverse>(a, Vec::load(twp + 2 * L * (j - 1)),
                                                 Vec::load(twp + 2 * L * (j - 1) + L));
            };
            auto put = [&](int q, CV<Vec> x) { storeGroup(base + 2 * (k + q * m), x); };
            if constexpr (R == 4)
            {
                CV<Vec> x0, x1, x2, x3;
                radix4<Inverse>(get(0), get(1), get(2), get(3), x0, x1, x2, x3);
                put(0, x0);
                put(1, x1);
                put(2, x2);
                put(3, x3);
            }
            else
                radix8<Inverse, Vec>(get, put, kPassSqrtHalf);
        }
    }
}

// The radix-4 pass with one group (the last of a column block): only w and w^2 of the first m/2 columns
// are stored; the second half's twiddles are w·(1 - i)·sqrt(1/2) and -i·w^2 of the column m/2 earlier.
template <class Vec, bool Inverse> void lastPass(float* data, int32_t m, const float* tw)
{
    constexpr int L = LanesOf<Vec>::value;
    const Vec c = Vec::broadcast(kPassSqrtHalf);
    for (int32_t k = 0; k < m; k += L)
    {
        const bool upper = k >= m / 2;
        const float* twp = tw + 4 * L * ((upper ? k - m / 2 : k) / L);
        Vec w1r = Vec::load(twp), w1i = Vec::load(twp + L), w2r = Vec::load(twp + 2 * L),
            w2i = Vec::load(twp + 3 * L);
        if (upper)
        {
            const Vec r1 = (w1r + w1i) * c, i1 = (w1i - w1r) * c;
            const Vec r2 = w2i, i2 = Vec::zero() - w2r;
            w1r = r1, w1i = i1, w2r = r2, w2i = i2;
        }
        const CV<Vec> x0 = loadGroup<Vec>(data + 2 * k);
        const CV<Vec> x1 = loadGroup<Vec>(data + 2 * (k + m));
        const CV<Vec> x2 = loadGroup<Vec>(data + 2 * (k + 2 * m));
        const CV<Vec> x3 = loadGroup<Vec>(data + 2 * (k + 3 * m));
        const CV<Vec> a1 = twiddle<Inverse>(x1, w2r, w2i), a3 = twiddle<Inverse>(x3, w2r, w2i);
        const CV<Vec> u0 = x0 + a1, u1 = x0 - a1;
        const CV<Vec> b2 = twiddle<Inverse>(x2 + a3, w1r, w1i), b3 = twiddle<Inverse>(x2 - a3, w1r, w1i);
        storeGroup(data + 2 * k, u0 + b2);
        storeGroup(data + 2 * (k + 2 * m), u0 - b2);
        storeGroup(data + 2 * (k + m), Inverse ? plusI(u1, b3) : minusI(u1, b3));
        storeGroup(data + 2 * (k + 3 * m), Inverse ? minusI(u1, b3) : plusI(u1, b3));
    }
}

// ---- Bit reversal by the index table
// Sixteen values x + a + q·N/4 (a, q = 0..3) of group x = 4i go to y + rev2(q) + rev2(a)·N/4 with
// y = rev(i); values move as 8-byte patterns, so NaN payloads and signed zeros come through unchanged.
struct Group16
{
    uint64_t v[4][4]; // [q][a]
};

inline Group16 loadGroup16(const uint64_t* x, int64_t quarter, int64_t at)
{
    Group16 g;
    for (int q = 0; q < 4; ++q)
        for (int a = 0; a < 4; ++a)
            g.v[q][a] = x[at + a + q * quarter];
    return g;
}

inline void storeGroup16(uint64_t* x, int64_t quarter, int64_t at, const Group16& g)
{
    constexpr int kRev2[4] = {0, 2, 1, 3};
    for (int q = 0; q < 4; ++q)
        for (int a = 0; a < 4; ++a)
            x[at + kRev2[q] + kRev2[a] * quarter] = g.v[q][a];
}

// Orders below 4 have no group of sixteen: plain index reversal.
inline int64_t reverseBits(int64_t k, int32_t bits)
{
    int64_t r = 0;
    for (int32_t b = 0; b < bits; ++b)
        r |= ((k >> b) & 1) << (bits - 1 - b);
    return r;
}
inline int32_t orderOf(int64_t count)
{
    int32_t n = 0;
    while ((int64_t{1} << n) < count)
        ++n;
    return n;
}

inline void bitrevInplace(uint64_t* x, int64_t count, const int32_t* table)
{
    if (count < 16)
    {
        const int32_t n = orderOf(count);
        for (int64_t k = 0; k < count; ++k)
        {
            const int64_t r = reverseBits(k, n);
            if (k < r)
            {
                const uint64_t t = x[k];
                x[k] = x[r];
                x[r] = t;
            }
        }
        return;
    }
    const int64_t quarter = count / 4;
    for (int64_t i = count / 16 - 1; i >= 0; --i)
    {
        const int64_t x0 = 4 * i, y0 = table[i] / 2;
        if (y0 < x0)
            continue;
        const Group16 a = loadGroup16(x, quarter, x0);
        if (y0 == x0)
        {
            storeGroup16(x, quarter, x0, a);
            continue;
        }
        const Group16 b = loadGroup16(x, quarter, y0);
        storeGroup16(x, quarter, y0, a);
        storeGroup16(x, quarter, x0, b);
    }
}

inline void bitrevCopy(const uint64_t* s, uint64_t* d, int64_t count, const int32_t* table)
{
    if (count < 16)
    {
        const int32_t n = orderOf(count);
        for (int64_t k = 0; k < count; ++k)
            d[reverseBits(k, n)] = s[k];
        return;
    }
    // The destination is written group after group in ascending order.
    const int64_t quarter = count / 4;
    for (int64_t i = 0; i < count / 16; ++i)
        storeGroup16(d, quarter, 4 * i, loadGroup16(s, quarter, table[i] / 2));
}

// ---- Bit reversal inside one gathered 64 x 64 tile: (r, u) goes to (rev6(u), rev6(r)).
inline void swapQuads(uint64_t* x, int32_t half, int32_t k, int32_t j)
{
    uint64_t t;
    t = x[2 * k], x[2 * k] = x[2 * j], x[2 * j] = t;
    t = x[2 * k + 1], x[2 * k + 1] = x[half + 2 * j], x[half + 2 * j] = t;
    t = x[half + 2 * k], x[half + 2 * k] = x[2 * j + 1], x[2 * j + 1] = t;
    t = x[half + 2 * k + 1], x[half + 2 * k + 1] = x[half + 2 * j + 1], x[half + 2 * j + 1] = t;
}

inline void bitrevTile(uint64_t* x, int32_t count, const int32_t* swapTable)
{
    if (count < 4)
        return;
    const int32_t half = count / 2;
    const int32_t* t = swapTable;
    for (; *t != 0; t += 2)
        swapQuads(x, half, t[0] / 4, t[1] / 4);
    // The end of the pair list stands for k = 0, which pairs with itself.
    uint64_t tmp = x[1];
    x[1] = x[half], x[half] = tmp;
    for (++t; *t != 0; ++t)
    {
        const int32_t k = *t / 4;
        tmp = x[2 * k + 1];
        x[2 * k + 1] = x[half + 2 * k];
        x[half + 2 * k] = tmp;
    }
}

// ---- The driver
template <class Plan> struct Level
{
    int32_t s, sub, block;
    int64_t length; // L: values per sub-transform
    int32_t width;  // W: columns per gathered block
    int32_t rows;   // K = 2^s
    explicit Level(int32_t n)
        : s(Plan::split(n)), sub(n - s), block(Plan::blockOrder(n)), length(int64_t{1} << sub),
          width(int32_t{1} << (block - s)), rows(int32_t{1} << s)
    {
    }
};

inline int passPlan(int32_t s, int* radix)
{
    int count = 0;
    for (int32_t off = 0; off < s;)
    {
        const bool four = s == off + 2 || s == off + 4 || s == off + 6;
        radix[count++] = four ? 4 : 8;
        off += four ? 2 : 3;
    }
    return count;
}

// The last s stages of one level, block of W columns by block; the twiddle reader runs on across blocks.
template <class Traits, bool Inverse>
void columnStage(float* data, const Level<typename Traits::Plan>& l, const float* tw, bool interleave,
                 float* work)
{
    using Vec = typename Traits::Vec;
    int radix[4];
    const int passes = passPlan(l.s, radix);
    for (int64_t c = 0; c < l.length; c += l.width)
    {
        float* at = data + 2 * c;
        gather<Vec>(at, work, static_cast<int32_t>(l.length), l.rows, l.width);
        int32_t groups = l.rows;
        int32_t m = l.width;
        for (int p = 0; p < passes; ++p)
        {
            const int r = radix[p];
            groups /= r;
            if (r == 8)
            {
                pass<Vec, 8, Inverse>(work, m, groups, tw);
                tw += 14 * m;
            }
            else if (groups == 1)
            {
                lastPass<Vec, Inverse>(work, m, tw);
                tw += 2 * m;
            }
            else
            {
                pass<Vec, 4, Inverse>(work, m, groups, tw);
                tw += 6 * m;
            }
            m *= r;
        }
        scatter<Vec>(at, work, static_cast<int32_t>(l.length), l.rows, l.width, interleave);
    }
}

// Sub-transforms and column stage of one level whose input is already bit reversed.
template <class Traits, bool Inverse>
void levelBody(const VpFftSpec* spec, float* data, int32_t n, int32_t depth, float* work, bool interleave)
{
    using Plan = typename Traits::Plan;
    const Level<Plan> l(n);
    const bool scaled = (Inverse ? spec->scale_inverse : spec->scale_forward) != 0;
    const auto length = static_cast<int32_t>(l.length);
    for (int32_t i = 0; i < l.rows; ++i)
    {
        float* part = data + 2 * l.length * i;
        if (l.sub <= Plan::kMixedMax)
        {
            auto* c = reinterpret_cast<VpComplexF32*>(part);
            if (Inverse)
                Traits::permutedInverse(c, length, spec->twiddles, work, 0);
            else
                Traits::permutedForward(c, length, spec->twiddles, work, 0);
            if (scaled)
                Traits::mulScalar(spec->scale, part, 2 * length);
        }
        else
            levelBody<Traits, Inverse>(spec, part, l.sub, depth + 1, work, false);
    }
    // Orders up to 28 recurse once; the bound keeps the table index provably in range.
    const float* tw = depth < 3 ? spec->depth_twiddles[depth] : nullptr;
    columnStage<Traits, Inverse>(data, l, tw, interleave, work);
}

template <class Traits>
void tiledBitReverse(const float* src, float* dst, int32_t n, const int32_t* pairTable, float* work)
{
    using Vec = typename Traits::Vec;
    const int64_t count = int64_t{1} << n;
    const int64_t tiles = count / kTileValues;
    const int32_t* swapTable = pairTable + tiles;
    const auto stride = static_cast<int32_t>(count / 64);
    float* w0 = work;
    float* w1 = work + 2 * kTileValues;
    auto* t0 = reinterpret_cast<uint64_t*>(w0);
    auto* t1 = reinterpret_cast<uint64_t*>(w1);
    for (int64_t t = 0; t < tiles; ++t)
    {
        const int64_t col = 64 * t;
        const int64_t partner = pairTable[t];
        if (src != dst)
        {
            gather<Vec>(src + 2 * partner, w0, stride, 64, 64);
            bitrevTile(t0, kTileValues, swapTable);
            scatter<Vec>(dst + 2 * col, w0, stride, 64, 64, false);
            continue;
        }
        if (col > partner)
            continue;
        gather<Vec>(dst + 2 * col, w0, stride, 64, 64);
        bitrevTile(t0, kTileValues, swapTable);
        if (col == partner)
        {
            scatter<Vec>(dst + 2 * col, w0, stride, 64, 64, false);
            continue;
        }
        gather<Vec>(dst + 2 * partner, w1, stride, 64, 64);
        bitrevTile(t1, kTileValues, swapTable);
        scatter<Vec>(dst + 2 * partner, w0, stride, 64, 64, false);
        scatter<Vec>(dst + 2 * col, w1, stride, 64, 64, false);
    }
}

template <class Traits, bool Inverse>
void driver(const VpFftSpec* spec, const VpComplexF32* src, VpComplexF32* dst, int32_t n, void* work)
{
    const int64_t count = int64_t{1} << n;
    auto* d = reinterpret_cast<float*>(dst);
    auto* w = static_cast<float*>(work);
    if (n < kFirstTiledOrder)
    {
        if (src == dst)
            bitrevInplace(reinterpret_cast<uint64_t*>(dst), count, spec->bitrev_table);
        else
            bitrevCopy(reinterpret_cast<const uint64_t*>(src), reinterpret_cast<uint64_t*>(dst), count,
                       spec->bitrev_table);
    }
    else if (src == dst || n < kFirstCopiedOrder)
        tiledBitReverse<Traits>(reinterpret_cast<const float*>(src), d, n, spec->bitrev_table, w);
    else
    {
        for (int64_t i = 0; i < count; i += kCopyChunk)
            Traits::copyBytes(src + i, dst + i, 8 * kCopyChunk);
        tiledBitReverse<Traits>(d, d, n, spec->bitrev_table, w);
    }
    levelBody<Traits, Inverse>(spec, d, n, 0, w, true);
    clearUpper();
}
} // namespace
} // namespace vpk::VP_CLASS_NS::wide

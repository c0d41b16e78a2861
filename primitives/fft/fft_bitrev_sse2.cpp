// Bit-reversal permutations of complex float32 arrays for processor classes 0-1. Elements move as 8-byte
// bit patterns, so NaN payloads and signed zeros come through unchanged.
#include <cstring>

#include "fft/fft_kernels.h"
#include "simd/vec.h"

namespace
{
using vpk::VP_CLASS_NS::V2d;

// The four runs of block set B(m): run q holds elements q·N/4 + 4m .. +3, as two pairs each.
struct BlockSet
{
    V2d lo[4], hi[4];
};

inline BlockSet loadBlockSet(const uint64_t* x, int32_t quarter, int32_t m)
{
    BlockSet b;
    for (int q = 0; q < 4; ++q)
    {
        const auto* p = reinterpret_cast<const double*>(x + q * quarter + 4 * m);
        b.lo[q] = V2d::loadu(p);
        b.hi[q] = V2d::loadu(p + 2);
    }
    return b;
}

// Stores B into B(target) with (q, r) -> (rev2(r), rev2(q)): run rev2(r) of the target holds the
// elements r of the runs 0, 2, 1, 3.
inline void storeTransposed(uint64_t* x, int32_t quarter, int32_t target, const BlockSet& b)
{
    auto* base = reinterpret_cast<double*>(x + 4 * target);
    const int32_t runs[4] = {0, 2 * quarter, quarter, 3 * quarter}; // target runs of r = 0, 1, 2, 3
    interleaveLo(b.lo[0], b.lo[2]).storeu(base + runs[0]);
    interleaveLo(b.lo[1], b.lo[3]).storeu(base + runs[0] + 2);
    interleaveHi(b.lo[0], b.lo[2]).storeu(base + runs[1]);
    interleaveHi(b.lo[1], b.lo[3]).storeu(base + runs[1] + 2);
    interleaveLo(b.hi[0], b.hi[2]).storeu(base + runs[2]);
    interleaveLo(b.hi[1], b.hi[3]).storeu(base + runs[2] + 2);
    interleaveHi(b.hi[0], b.hi[2]).storeu(base + runs[3]);
    interleaveHi(b.hi[1], b.hi[3]).storeu(base + runs[3] + 2);
}

void swapQuads(uint64_t* x, int32_t half, int32_t k, int32_t j)
{
    uint64_t t;
    t = x[2 * k], x[2 * k] = x[2 * j], x[2 * j] = t;
    t = x[2 * k + 1], x[2 * k + 1] = x[half + 2 * j], x[half + 2 * j] = t;
    t = x[half + 2 * k], x[half + 2 * k] = x[2 * j + 1], x[2 * j + 1] = t;
    t = x[half + 2 * k + 1], x[half + 2 * k + 1] = x[half + 2 * j + 1], x[half + 2 * j + 1] = t;
}
} // namespace

extern "C"
{
    void vpk_fft_bitrev_inplace_c32_sse2(VpComplexF32* data, int32_t n, const int32_t* indexTable)
    {
        auto* x = reinterpret_cast<uint64_t*>(data);
        if (n == 8)
        {
            uint64_t t = x[1];
            x[1] = x[4], x[4] = t;
            t = x[3], x[3] = x[6], x[6] = t;
            return;
        }
        const int32_t quarter = n / 4;
        for (int32_t m = n / 16 - 1; m >= 0; --m)
        {
            const int32_t partner = indexTable[m] / 8;
            if (partner < m)
                continue;
            const BlockSet a = loadBlockSet(x, quarter, m);
            if (partner == m)
            {
                storeTransposed(x, quarter, m, a);
                continue;
            }
            const BlockSet b = loadBlockSet(x, quarter, partner);
            storeTransposed(x, quarter, partner, a);
            storeTransposed(x, quarter, m, b);
        }
    }

    void vpk_fft_bitrev_c32_sse2(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                 const int32_t* indexTable)
    {
        const auto* s = reinterpret_cast<const uint64_t*>(src);
        auto* d = reinterpret_cast<uint64_t*>(dst);
        if (n == 8)
        {
            constexpr int kOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
            for (int i = 0; i < 8; ++i)
                std::memcpy(d + i, s + kOrder[i], 8);
            return;
        }
        const int32_t quarter = n / 4;
        if (n <= 65536)
        {
            // Source order: read B(m) in descending m, scatter into B(rev(m)).
            for (int32_t m = n / 16 - 1; m >= 0; --m)
                storeTransposed(d, quarter, indexTable[m] / 8, loadBlockSet(s, quarter, m));
            return;
        }
        // Destination order: the destination is written in ascending runs.
        for (int32_t m = 0; m < n / 16; ++m)
            storeTransposed(d, quarter, m, loadBlockSet(s, quarter, indexTable[m] / 8));
    }

    void vpk_fft_bitrev_tile_c32_sse2(VpComplexF32* data, int32_t n, const int32_t* swapTable)
    {
        if (n < 4)
            return;
        auto* x = reinterpret_cast<uint64_t*>(data);
        const int32_t half = n / 2;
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
}

// The bit-reversal permutations of the class-4 and class-5 kernel sets (by the index table, and inside one
// gathered tile of the large driver); values move as 8-byte patterns, whatever the vector width.
#pragma once

#include <cstdint>

#include "fft/fft_common.h"

namespace vpk::VP_CLASS_NS::wide
{
namespace
{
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

inline void bitrevInplace(uint64_t* x, int64_t count, const int32_t* table)
{
    if (count < 16)
    {
        const int32_t n = log2Of(count);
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
        const int32_t n = log2Of(count);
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
} // namespace
} // namespace vpk::VP_CLASS_NS::wide

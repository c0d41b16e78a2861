// Kernels that only move or mask bits: absolute value and complex values from separate parts. No
// floating-point operation is performed, so neither the modes nor the flags of the thread matter.
#pragma once

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
inline void absOne(const float* s, float* d)
{
    uint32_t b;
    std::memcpy(&b, s, 4);
    b &= 0x7fffffffu;
    std::memcpy(d, &b, 4);
}

// Single elements until the destination is 16-byte aligned, blocks of 16, then 8, 4, 2, 1.
inline void absKernel(const float* s, float* d, int32_t n)
{
    const V4f mask = V4f::splatBits(0x7fffffffu);
    int32_t i = 0;
    while (i < n && (reinterpret_cast<uintptr_t>(d + i) & 12) != 0)
    {
        absOne(s + i, d + i);
        ++i;
    }
    for (; n - i >= 16; i += 16)
        for (int j = 0; j < 16; j += 4)
        {
            bitAnd(V4f::loadu(s + i + j), mask).storeu(d + i + j);
        }
    for (int blk = 8; blk >= 4; blk /= 2)
        if (n - i >= blk)
        {
            for (int j = 0; j < blk; j += 4)
                bitAnd(V4f::loadu(s + i + j), mask).storeu(d + i + j);
            i += blk;
        }
    for (; i < n; ++i)
        absOne(s + i, d + i);
}

// Which parts a complex build takes from memory; the missing part is written as +0.
enum class Parts
{
    Both,
    RealOnly,
    ImagOnly
};

inline uint32_t loadBits(const float* p)
{
    uint32_t b;
    std::memcpy(&b, p, 4);
    return b;
}

template <Parts P> inline void complexOne(const float* re, const float* im, float* d, uint32_t i)
{
    const uint32_t r = P == Parts::ImagOnly ? 0u : loadBits(re + i);
    const uint32_t m = P == Parts::RealOnly ? 0u : loadBits(im + i);
    std::memcpy(d + 2 * i, &r, 4);
    std::memcpy(d + 2 * i + 1, &m, 4);
}

// Two floats of a part as the low 64 bits of an integer vector (or zeros for a missing part).
template <bool Present> inline V4i pair(const float* p)
{
    return Present ? V4i::loadLow64(p) : V4i::zero();
}

// d holds 2n floats. A destination that is 8 modulo 16 gets one element first; blocks of 8 elements are
// written with aligned stores; the rest goes in pairs and one last element.
template <Parts P> inline void complexKernel(const float* re, const float* im, float* d, uint32_t n)
{
    uint32_t i = 0;
    bool blocks = (addressOf(d) % 8) == 0;
    if (blocks && (addressOf(d) % 16) == 8)
    {
        complexOne<P>(re, im, d, 0);
        i = 1;
    }
    if (P == Parts::Both && (addressOf(re + i) % 8) != 0 && (addressOf(im + i) % 8) != 0)
        blocks = false;
    if (blocks)
        for (; n - i >= 8; i += 8)
            for (uint32_t j = 0; j < 8; j += 2)
            {
                // A missing part's pointer is null and must not be offset.
                const V4i r = pair<P != Parts::ImagOnly>(P != Parts::ImagOnly ? re + i + j : nullptr);
                const V4i m = pair<P != Parts::RealOnly>(P != Parts::RealOnly ? im + i + j : nullptr);
                interleaveLo(r, m).store(d + 2 * (i + j));
            }
    for (; n - i >= 2; i += 2)
    {
        complexOne<P>(re, im, d, i);
        complexOne<P>(re, im, d, i + 1);
    }
    if (i < n)
        complexOne<P>(re, im, d, i);
}
} // namespace
} // namespace vpk::VP_CLASS_NS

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

// Absolute values of float64 (sign bit cleared), int16 and int32 (saturating: the most negative value gives
// the largest). Single elements until the destination is 16-byte aligned, blocks of B elements, then
// blocks of half the size down to single elements. In-place use is safe: every block is loaded before it
// is stored.
inline double absOne(double x)
{
    return doubleOf(bitsOfD(x) & 0x7fffffffffffffffull);
}
inline int16_t absOne(int16_t x)
{
    return x == INT16_MIN ? INT16_MAX : static_cast<int16_t>(x < 0 ? -x : x);
}
inline int32_t absOne(int32_t x)
{
    return x == INT32_MIN ? INT32_MAX : (x < 0 ? -x : x);
}

// Four int32 lanes: magnitude from the sign mask, then the one result still negative (from INT32_MIN)
// flipped to INT32_MAX.
inline V4i absLanes32(V4i x)
{
    const V4i m = shiftRightArithmetic<31>(x);
    const V4i a = bitXor(x, m) - m;
    return bitXor(a, shiftRightArithmetic<31>(a));
}

// One 16-byte group of each type.
inline void absGroup(const double* s, double* d)
{
    bitAnd(V2d::loadu(s), V2d::splatBits(0x7fffffffffffffffull)).storeu(d);
}
inline void absGroup(const int32_t* s, int32_t* d)
{
    absLanes32(V4i::loadu(s)).storeu(d);
}
// int16 lanes widened to int32, their magnitudes packed back with saturation (32768 becomes 32767).
inline void absGroup(const int16_t* s, int16_t* d)
{
    const V4i x = V4i::loadu(s);
    packSaturate16(absLanes32(widenLow16(x)), absLanes32(widenHigh16(x))).storeu(d);
}

template <typename T, int Block> inline void absTypedKernel(const T* s, T* d, int32_t n)
{
    constexpr int kLanes = 16 / sizeof(T);
    int32_t i = 0;
    while (i < n && !isAligned(d + i, 16))
    {
        storeAny(d + i, absOne(loadAny(s + i)));
        ++i;
    }
    for (; n - i >= Block; i += Block)
        for (int j = 0; j < Block; j += kLanes)
            absGroup(s + i + j, d + i + j);
    for (int blk = Block / 2; blk >= kLanes; blk /= 2)
        if (n - i >= blk)
        {
            for (int j = 0; j < blk; j += kLanes)
                absGroup(s + i + j, d + i + j);
            i += blk;
        }
    for (; i < n; ++i)
        storeAny(d + i, absOne(loadAny(s + i)));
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

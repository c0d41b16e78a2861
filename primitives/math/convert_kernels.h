// Float32 <-> float64 conversions. Widening is exact; narrowing first limits every value to +-B so that no
// infinity is produced. Classes 0 to 4 put the element first in both selections (a NaN becomes +B),
// class 5 the bound (a NaN stays NaN) and uses the exact largest float32 value as B.
#pragma once

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
// Widening, classes 0 to 4: single elements until the destination is 16-byte aligned, blocks of 8 (with
// streaming stores above the class's element threshold), then single elements.
inline void widenKernel(const float* s, double* d, int32_t n, int32_t streamThreshold)
{
    int32_t i = 0;
    while (i < n && !isAligned(d + i, 16))
    {
        toDoubleLane0(V4f::loadLane0(s + i)).storeLane0(d + i);
        ++i;
    }
    const int32_t r = n - i;
    if (r >= 8)
    {
        const bool stream = r - 8 > streamThreshold;
        for (; n - i >= 8; i += 8)
        {
            for (int j = 0; j < 8; j += 2)
            {
                const V2d w = toDoubles(V4f::loadLow64(s + i + j));
                if (stream)
                    w.stream(d + i + j);
                else
                    w.store(d + i + j);
            }
        }
        if (stream)
            _mm_sfence();
    }
    for (; i < n; ++i)
        toDoubleLane0(V4f::loadLane0(s + i)).storeLane0(d + i);
}

// B = 3.402823466e+38, just below the largest float32; it rounds to that value.
inline constexpr uint64_t kNarrowBound = 0x47efffffdff07036ull;
inline constexpr uint64_t kNarrowBoundNeg = 0xc7efffffdff07036ull;

inline void narrowOne(const double* s, float* d)
{
    const V2d m = minLane0(V2d::loadLane0(s), V2d::splatBits(kNarrowBound));
    const V2d y = maxLane0(m, V2d::splatBits(kNarrowBoundNeg));
    toFloatLane0(y).storeLane0(d);
}

inline V4f narrowPair(V2d x)
{
    return toFloats(max(min(x, V2d::splatBits(kNarrowBound)), V2d::splatBits(kNarrowBoundNeg)));
}

// Narrowing, classes 0 to 4: single elements until the source is 16-byte aligned, blocks of 8 from
// aligned loads, the destination written two floats at a time when 8-byte aligned, then single elements.
inline void narrowKernel(const double* s, float* d, int32_t n)
{
    int32_t i = 0;
    while (i < n && !isAligned(s + i, 16))
    {
        narrowOne(s + i, d + i);
        ++i;
    }
    for (; n - i >= 8; i += 8)
    {
        const bool pairs = (addressOf(d + i) % 8) == 0;
        for (int j = 0; j < 8; j += 2)
        {
            const V4f f = narrowPair(V2d::load(s + i + j));
            if (pairs)
                f.storeLow64(d + i + j);
            else
            {
                f.storeLane0(d + i + j);
                shuffle<1, 0, 0, 0>(f, f).storeLane0(d + i + j + 1);
            }
        }
    }
    for (; i < n; ++i)
        narrowOne(s + i, d + i);
}

#if defined(__AVX__)
// Head length of the class-5 loops: elements until the destination is 32-byte aligned, or the whole
// array when it cannot be aligned or is too short for one block after the head.
inline int32_t avxHead(const void* dst, int32_t elemBytes, int32_t n, int32_t block)
{
    const uintptr_t a = (addressOf(dst) % 32);
    if (a % static_cast<uintptr_t>(elemBytes) != 0)
        return n;
    const int32_t h = a != 0 ? static_cast<int32_t>((32 - a) / static_cast<uintptr_t>(elemBytes)) : 0;
    return n < h + block ? n : h;
}

inline void widenAvx(const float* s, double* d, int32_t n)
{
    const int32_t h = avxHead(d, 8, n, 16);
    const int32_t end = h == n ? n : n - (n - h) % 16;
    int32_t i = 0;
    for (; i < h; ++i)
        toDoubleLane0(V4f::loadLane0(s + i)).storeLane0(d + i);
    for (; i < end; i += 16)
        for (int j = 0; j < 16; j += 4)
            toDoubles4(V4f::loadu(s + i + j)).storeu(d + i + j);
    for (; i < n; ++i)
        toDoubleLane0(V4f::loadLane0(s + i)).storeLane0(d + i);
    clearUpper();
}

// Class-5 bound: exactly the largest float32 value, bound first (a NaN element stays NaN).
inline constexpr uint64_t kNarrowBoundAvx = 0x47efffffe0000000ull;
inline constexpr uint64_t kNarrowBoundAvxNeg = 0xc7efffffe0000000ull;

inline void narrowOneAvx(const double* s, float* d)
{
    const V2d m = minLane0(V2d::splatBits(kNarrowBoundAvx), V2d::loadLane0(s));
    const V2d y = maxLane0(V2d::splatBits(kNarrowBoundAvxNeg), m);
    toFloatLane0(y).storeLane0(d);
}

inline void narrowAvx(const double* s, float* d, int32_t n)
{
    const V4d bound = V4d::splatBits(kNarrowBoundAvx), negBound = V4d::splatBits(kNarrowBoundAvxNeg);
    const int32_t h = avxHead(d, 4, n, 8);
    const int32_t end = h == n ? n : n - (n - h) % 8;
    int32_t i = 0;
    for (; i < h; ++i)
        narrowOneAvx(s + i, d + i);
    for (; i < end; i += 8)
        for (int j = 0; j < 8; j += 4)
        {
            const V4d m = min(bound, V4d::loadu(s + i + j));
            toFloats(max(negBound, m)).storeu(d + i + j);
        }
    for (; i < n; ++i)
        narrowOneAvx(s + i, d + i);
    clearUpper();
}
#endif
} // namespace
} // namespace vpk::VP_CLASS_NS

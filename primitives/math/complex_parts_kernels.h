// Complex arrays of float64, float32 and int16 split into their parts, and built from them. Only bits move:
// no floating-point operation is performed, so signed zeros, denormals and NaN payloads pass unchanged
// whatever the thread's modes. c64 and c32 hold (re, im) pairs of doubles and floats, cs16 of int16.
#pragma once

#include <cstring>

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
// Copies one element of sizeof(T) bytes at any address.
template <typename T> inline void moveOne(const T* s, T* d)
{
    std::memcpy(d, s, sizeof(T));
}

// Single elements of elemBytes each until the destination is 16-byte aligned (never, when its address is
// not a multiple of the element size's alignment); returns the elements done.
template <typename Step>
inline uint32_t headToAligned16(const void* d, uintptr_t elemBytes, uint32_t n, Step step)
{
    uint32_t i = 0;
    for (; i < n && (addressOf(d) + i * elemBytes) % 16 != 0; ++i)
        step(i);
    return i;
}

template <typename V> inline void storeOrStream(V v, double* d, bool stream)
{
    if (stream)
        v.stream(d);
    else
        v.store(d);
}

// Real parts of a c64 array: blocks of 8, two 8-byte reads combined into one aligned store each.
inline void complexToRealF64(const double* s, double* d, uint32_t n, uint32_t streamThreshold)
{
    uint32_t i = headToAligned16(d, 8, n, [&](uint32_t k) { moveOne(s + 2 * k, d + k); });
    if (n - i >= 8)
    {
        const bool stream = n - i - 8 > streamThreshold;
        for (; n - i >= 8; i += 8)
            for (uint32_t j = 0; j < 8; j += 2)
            {
                const V2d pair =
                    interleaveLo(V2d::loadLane0(s + 2 * (i + j)), V2d::loadLane0(s + 2 * (i + j) + 2));
                storeOrStream(pair, d + i + j, stream);
            }
        if (stream)
            _mm_sfence();
    }
    for (; i < n; ++i)
        moveOne(s + 2 * i, d + i);
}

// c64 from two float64 arrays: blocks of 4, one aligned 16-byte store per element.
inline void realImagToComplexF64(const double* re, const double* im, double* d, uint32_t n,
                                 uint32_t streamThreshold)
{
    auto one = [&](uint32_t k)
    {
        moveOne(re + k, d + 2 * k);
        moveOne(im + k, d + 2 * k + 1);
    };
    uint32_t i = headToAligned16(d, 16, n, one);
    if (n - i >= 4)
    {
        const bool stream = n - i - 4 > streamThreshold;
        for (; n - i >= 4; i += 4)
            for (uint32_t j = 0; j < 4; ++j)
            {
                const V2d c = interleaveLo(V2d::loadLane0(re + i + j), V2d::loadLane0(im + i + j));
                storeOrStream(c, d + 2 * (i + j), stream);
            }
        if (stream)
            _mm_sfence();
    }
    for (; i < n; ++i)
        one(i);
}

// Real (Part 0) or imaginary (Part 1) parts of a c32 array: blocks of 16 from a 16-byte aligned source
// (even or odd lanes of pairs of vectors), blocks of 8 element by element from any other source.
template <int Part> inline void complexToPartF32(const float* s, float* d, uint32_t n)
{
    uint32_t i = headToAligned16(d, sizeof(*d), n, [&](uint32_t k) { moveOne(s + 2 * k + Part, d + k); });
    if (isAligned(s + 2 * i, 16))
        for (; n - i >= 16; i += 16)
            for (uint32_t j = 0; j < 16; j += 4)
            {
                const V4f a = V4f::load(s + 2 * (i + j)), b = V4f::load(s + 2 * (i + j) + 4);
                (Part == 0 ? evenLanes(a, b) : oddLanes(a, b)).store(d + i + j);
            }
    else
        for (; n - i >= 8; i += 8)
            for (uint32_t j = 0; j < 8; ++j)
                moveOne(s + 2 * (i + j) + Part, d + i + j);
    for (; i < n; ++i)
        moveOne(s + 2 * i + Part, d + i);
}

// Real or imaginary parts of a cs16 array: blocks of 8, from a 16-byte aligned source as the low or high
// halves of the 32-bit lanes, sign-extended and packed (the pack cannot saturate); else element by element.
template <int Part> inline V4i cs16Part(V4i x)
{
    return Part == 0 ? shiftRightArithmetic<16>(shiftLeft<16>(x)) : shiftRightArithmetic<16>(x);
}

template <int Part> inline void complexToPartS16(const int16_t* s, int16_t* d, uint32_t n)
{
    uint32_t i = headToAligned16(d, sizeof(*d), n, [&](uint32_t k) { moveOne(s + 2 * k + Part, d + k); });
    const bool aligned = isAligned(s + 2 * i, 16);
    for (; n - i >= 8; i += 8)
        if (aligned)
            packSaturate16(cs16Part<Part>(V4i::load(s + 2 * i)), cs16Part<Part>(V4i::load(s + 2 * i + 8)))
                .store(d + i);
        else
            for (uint32_t j = 0; j < 8; ++j)
                moveOne(s + 2 * (i + j) + Part, d + i + j);
    for (; i < n; ++i)
        moveOne(s + 2 * i + Part, d + i);
}

// cs16 from int16 parts; a null part is written as 0. A destination that is not a multiple of 4 goes element
// by element; else single elements until it is 16-byte aligned, then, unless both given sources are
// misaligned (not multiples of 8), blocks of 16 by 16-bit interleaves and four aligned stores.
inline void cs16One(const int16_t* re, const int16_t* im, int16_t* d, uint32_t k)
{
    const int16_t zero = 0;
    moveOne(re != nullptr ? re + k : &zero, d + 2 * k);
    moveOne(im != nullptr ? im + k : &zero, d + 2 * k + 1);
}

inline V4i s16Lanes(const int16_t* p, uint32_t k)
{
    return p != nullptr ? V4i::loadu(p + k) : V4i::zero();
}

inline void partsToComplexS16(const int16_t* re, const int16_t* im, int16_t* d, uint32_t n)
{
    uint32_t i = 0;
    if (isAligned(d, 4))
    {
        i = headToAligned16(d, 4, n, [&](uint32_t k) { cs16One(re, im, d, k); });
        const bool bothMisaligned =
            re != nullptr && im != nullptr && !isAligned(re + i, 8) && !isAligned(im + i, 8);
        if (!bothMisaligned)
            for (; n - i >= 16; i += 16)
                for (uint32_t j = 0; j < 16; j += 8)
                {
                    const V4i r = s16Lanes(re, i + j), m = s16Lanes(im, i + j);
                    interleaveLo16(r, m).store(d + 2 * (i + j));
                    interleaveHi16(r, m).store(d + 2 * (i + j) + 8);
                }
    }
    for (; i < n; ++i)
        cs16One(re, im, d, i);
}
} // namespace
} // namespace vpk::VP_CLASS_NS

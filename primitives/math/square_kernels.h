// x * x on float32, one rounding per element; the loops differ per class only in speed.
#pragma once

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
inline void squareOne(const float* s, float* d)
{
    const V4f x = V4f::loadLane0(s);
    mulLane0(x, x).storeLane0(d);
}

inline V4f sq(V4f x)
{
    return x * x;
}

// Single elements until the destination is 16-byte aligned, blocks of Block elements (the classes 2-3
// copy prefetches long aligned runs), then smaller blocks down to one element.
template <int Block> inline void squareKernel(const float* s, float* d, int32_t n)
{
    int32_t i = 0;
    // Bits 2 and 3 of the address count the floats past a 16-byte boundary, so at most three
    // elements go singly: at offset 4 it takes three. An address that is not a multiple of 4 keeps
    // its low bits and never becomes aligned, hence the unaligned stores below.
    while (i < n && (reinterpret_cast<uintptr_t>(d + i) & 12) != 0)
    {
        squareOne(s + i, d + i);
        ++i;
    }
    // Decided once, after the alignment steps: at least 4096 elements (16 KiB) must remain.
    const bool prefetch = Block == 32 && isAligned(d + i, 16) && isAligned(s + i, 16) && n - i >= 4096;
    for (; n - i >= Block; i += Block)
    {
        if (prefetch)
        {
            // A block of 32 floats spans two 64-byte lines, so two prefetches, five blocks ahead,
            // cover it.
            _mm_prefetch(reinterpret_cast<const char*>(s + i) + 640, _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(s + i) + 704, _MM_HINT_T0);
        }
        for (int j = 0; j < Block; j += 4)
        {
            sq(V4f::loadu(s + i + j)).storeu(d + i + j);
        }
    }
    // Fewer than Block elements remain, so each halved size runs at most once: 29 left after
    // blocks of 32 go as 16, 8 and 4, leaving 1.
    for (int blk = Block / 2; blk >= 4; blk /= 2)
        if (n - i >= blk)
        {
            for (int j = 0; j < blk; j += 4)
                sq(V4f::loadu(s + i + j)).storeu(d + i + j);
            i += blk;
        }
    if (n - i >= 2)
    {
        squareOne(s + i, d + i);
        squareOne(s + i + 1, d + i + 1);
        i += 2;
    }
    if (i < n)
        squareOne(s + i, d + i);
}

#if defined(__AVX__)
// Mask enabling the first c lanes (c from 0 to 8).
inline V8i firstLanes(int32_t c)
{
    alignas(32) int32_t m[8];
    for (int j = 0; j < 8; ++j)
        m[j] = j < c ? -1 : 0;
    return V8i::load(m);
}

// Lanes past c are neither read nor written, so the arrays may end right after element c - 1.
inline void squareMasked(const float* s, float* d, int32_t c)
{
    const V8i m = firstLanes(c);
    const V8f x = V8f::maskLoad(s, m);
    (x * x).maskStore(d, m);
}

inline void squareBlockAvx(const float* s, float* d, int32_t n, int32_t streaming, int32_t distance)
{
    int32_t i = 0;
    // Position of d within its 64-byte line, in floats. With k = 5 the head is 11 elements: eight
    // in one vector, three masked.
    const uintptr_t k = (reinterpret_cast<uintptr_t>(d) >> 2) & 15;
    if (k != 0)
    {
        int32_t c = static_cast<int32_t>(16 - k);
        if (c > n)
            c = n;
        if (c >= 8)
        {
            const V8f x = V8f::loadu(s);
            (x * x).storeu(d);
            i = 8;
        }
        if (c > i)
            squareMasked(s + i, d + i, c - i);
        i = c;
    }
    const char* pf = reinterpret_cast<const char*>(s);
    // Streaming stores need 32-byte alignment, which the head gives only to a destination that is
    // a multiple of 4.
    if (streaming != 0 && s != d && (addressOf(d) % 4) == 0)
    {
        for (; n - i >= 16; i += 16)
        {
            _mm_prefetch(pf + 4 * i + distance, _MM_HINT_NTA);
            const V8f a = V8f::loadu(s + i), b = V8f::loadu(s + i + 8);
            (a * a).stream(d + i);
            (b * b).stream(d + i + 8);
        }
        // Streamed stores are weakly ordered; the fence puts them before any later store.
        _mm_sfence();
    }
    else if ((addressOf(s + i) % 32) == 0 && distance == 0)
    {
        for (; n - i >= 32; i += 32)
            for (int j = 0; j < 32; j += 8)
            {
                const V8f a = V8f::loadu(s + i + j);
                (a * a).storeu(d + i + j);
            }
        // Leaves fewer than 16 elements, as the other two branches do, so one vector of 8 and one
        // masked step finish the array.
        if (n - i >= 16)
        {
            for (int j = 0; j < 16; j += 8)
            {
                const V8f a = V8f::loadu(s + i + j);
                (a * a).storeu(d + i + j);
            }
            i += 16;
        }
    }
    else
    {
        for (; n - i >= 16; i += 16)
        {
            if (distance != 0)
                _mm_prefetch(pf + 4 * i + distance, _MM_HINT_T0);
            for (int j = 0; j < 16; j += 4)
                sq(V4f::loadu(s + i + j)).storeu(d + i + j);
        }
    }
    if (n - i >= 8)
    {
        const V8f a = V8f::loadu(s + i);
        (a * a).storeu(d + i);
        i += 8;
    }
    if (i < n)
        squareMasked(s + i, d + i, n - i);
    clearUpper();
}

#endif
} // namespace
} // namespace vpk::VP_CLASS_NS

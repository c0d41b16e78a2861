// Reversal of byte and int16 arrays into a separate array, and reversal in place of byte, int16 and float32
// arrays (swapping from both ends towards the middle). Every vector block is loaded before anything of it is
// stored, and the in-place vector paths stop while the two ends are at least a block apart.
#pragma once

#include "basic/mem_pieces.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS::reverse_typed
{
namespace
{
inline uint32_t swapBytes4(uint32_t v)
{
    return __builtin_bswap32(v);
}
// The four int16 lanes of an 8-byte word in reverse order.
inline uint64_t swapHalfWords4(uint64_t v)
{
    return (v >> 48) | ((v >> 16) & 0xFFFF0000ull) | ((v << 16) & 0xFFFF00000000ull) | (v << 48);
}

// Bytes: 32-byte vector blocks for long arrays into an aligned destination, otherwise byte-swapped words:
// one to bring the destination to a multiple of 4, groups of four and two words, one word, and a last word
// ending exactly at the array's end.
inline void reverseU8(const Byte* src, Byte* dst, uint64_t n)
{
    const Byte* end = src + n;
    if (n >= 32 && (addressOf(dst) & 15) == 0 && (addressOf(end) & 3) != 0)
    {
        for (; n >= 32; n -= 32, dst += 32)
        {
            end -= 32;
            const V4i hi = V4i::loadu(end + 16), lo = V4i::loadu(end);
            reverseBytes(hi).store(dst);
            reverseBytes(lo).store(dst + 16);
        }
    }
    if (n < 4)
    {
        for (uint64_t i = 0; i < n; ++i)
            dst[i] = end[-1 - static_cast<int64_t>(i)];
        return;
    }
    Byte* const last = dst + n - 4; // where the final word goes: the source's first four bytes
    const uint32_t first = swapBytes4(load4(src + 0));
    if (const uint64_t h = (4 - (addressOf(dst) & 3)) & 3; h != 0)
    {
        store4(dst, swapBytes4(load4(end - 4)));
        dst += h, end -= h, n -= h;
    }
    for (; n >= 16; n -= 16, dst += 16, end -= 16)
    {
        const uint32_t a = load4(end - 4), b = load4(end - 8), c = load4(end - 12), d = load4(end - 16);
        store4(dst, swapBytes4(a)), store4(dst + 4, swapBytes4(b)), store4(dst + 8, swapBytes4(c)),
            store4(dst + 12, swapBytes4(d));
    }
    for (; n >= 8; n -= 8, dst += 8, end -= 8)
    {
        const uint32_t a = load4(end - 4), b = load4(end - 8);
        store4(dst, swapBytes4(a)), store4(dst + 4, swapBytes4(b));
    }
    if (n >= 4)
        store4(dst, swapBytes4(load4(end - 4)));
    store4(last, first);
}

// int16: 64-byte vector blocks from 136 elements into an aligned destination (aligned loads when the source
// end allows), then 32-byte, 8-byte and single-element steps.
inline void reverseS16(const Byte* src, Byte* dst, uint64_t n)
{
    const Byte* end = src + 2 * n;
    if (n >= 136 && (addressOf(dst) & 15) == 0)
    {
        const bool endAligned = (addressOf(end) & 15) == 0;
        for (; n >= 32; n -= 32, dst += 64)
        {
            end -= 64;
            for (int k = 0; k < 4; ++k)
            {
                const Byte* p = end + 48 - 16 * k;
                reverse16(endAligned ? V4i::load(p) : V4i::loadu(p)).store(dst + 16 * k);
            }
        }
    }
    for (; n >= 16; n -= 16, dst += 32, end -= 32)
    {
        const V4i a = V4i::loadu(end - 16), b = V4i::loadu(end - 32);
        reverse16(a).storeu(dst);
        reverse16(b).storeu(dst + 16);
    }
    for (; n >= 4; n -= 4, dst += 8, end -= 8)
        store8(dst, swapHalfWords4(load8(end - 8)));
    for (; n != 0; --n, dst += 2, end -= 2)
        copy2(end - 2, dst);
}

// Bytes in place. With an even length of 48 or more whose two ends reach 16-byte alignment after the same
// number of bytes, both ends move in aligned 16-byte blocks after that head.
inline void reverseInplaceU8(Byte* a, uint64_t n)
{
    Byte* lo = a;
    Byte* hi = a + n; // one past the upper end
    if (n >= 48 && n % 2 == 0 && ((addressOf(lo) + addressOf(hi)) & 15) == 0)
    {
        for (; (addressOf(lo) & 15) != 0; ++lo)
        {
            --hi;
            const Byte t = *lo;
            *lo = *hi, *hi = t;
        }
        for (; hi - lo >= 32; lo += 16)
        {
            hi -= 16;
            const V4i x = V4i::load(lo), y = V4i::load(hi);
            reverseBytes(y).store(lo);
            reverseBytes(x).store(hi);
        }
    }
    for (; hi - lo >= 2; ++lo)
    {
        --hi;
        const Byte t = *lo;
        *lo = *hi, *hi = t;
    }
}

// int16 in place: with an even length of 32 or more at an even address, 8 elements from each end per step.
inline void reverseInplaceS16(Byte* a, uint64_t n)
{
    Byte* lo = a;
    Byte* hi = a + 2 * n;
    if (n >= 32 && n % 2 == 0 && (addressOf(a) & 1) == 0)
        for (; hi - lo >= 32; lo += 16)
        {
            hi -= 16;
            const V4i x = V4i::loadu(lo), y = V4i::loadu(hi);
            reverse16(y).storeu(lo);
            reverse16(x).storeu(hi);
        }
    for (; hi - lo >= 4; lo += 2)
    {
        hi -= 2;
        const uint16_t x = load2(lo), y = load2(hi);
        store2(lo, y), store2(hi, x);
    }
}

// float32 in place: with an even length of 16 or more at a 4-byte aligned address, 4 elements from each end
// per step; then four pairs, two pairs and one pair per step (the middle element of an odd length stays).
inline void reverseInplaceF32(Byte* a, uint64_t n)
{
    Byte* lo = a;
    Byte* hi = a + 4 * n;
    if (n >= 16 && n % 2 == 0 && (addressOf(a) & 3) == 0)
        for (; hi - lo >= 32; lo += 16)
        {
            hi -= 16;
            const V4f x = V4f::loadu(reinterpret_cast<const float*>(lo));
            const V4f y = V4f::loadu(reinterpret_cast<const float*>(hi));
            reverse(y).storeu(reinterpret_cast<float*>(lo));
            reverse(x).storeu(reinterpret_cast<float*>(hi));
        }
    auto swapPairs = [&](int pairs)
    {
        uint32_t x[4], y[4];
        for (int k = 0; k < pairs; ++k)
            x[k] = load4(lo + 4 * k), y[k] = load4(hi - 4 - 4 * k);
        for (int k = 0; k < pairs; ++k)
            store4(lo + 4 * k, y[k]), store4(hi - 4 - 4 * k, x[k]);
        lo += 4 * pairs, hi -= 4 * pairs;
    };
    while (hi - lo >= 32)
        swapPairs(4);
    if (hi - lo >= 16)
        swapPairs(2);
    if (hi - lo >= 8)
        swapPairs(1);
}
} // namespace
} // namespace vpk::VP_CLASS_NS::reverse_typed

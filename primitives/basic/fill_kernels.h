// Pattern fill (2-, 4-, 8- and 16-byte elements) and byte zeroing of classes 0 to 4: an alignment head,
// aligned 16-byte stores in 64-byte blocks, overlapping stores for the tail, and streaming stores when the
// array is larger than the cache the processor reports. The class-5 copies of the 8- and 16-byte pattern
// fills are this code too.
#pragma once

#include "basic/mem_pieces.h"
#include "basic/stream_policy.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
// Tail under 16 bytes of an E-aligned fill: 8-, 4- (and for E = 2, 2-) byte stores that end exactly at the
// end. The pattern repeats every E bytes, so overlapping stores at multiples of E agree.
template <uint32_t E> void fillTail(Byte* d, uint64_t bytes, uint64_t pattern8)
{
    if (bytes >= 8)
    {
        store8(d, pattern8);
        store8(d + bytes - 8, pattern8);
    }
    else if (bytes >= 4)
    {
        store4(d, static_cast<uint32_t>(pattern8));
        if (E == 2 && bytes == 6)
            store2(d + 4, static_cast<uint16_t>(pattern8));
    }
    else if (E == 2 && bytes == 2)
        store2(d, static_cast<uint16_t>(pattern8));
}

// 64-byte blocks of four aligned stores, then up to three 16-byte stores and the tail; d is 16-byte aligned.
template <uint32_t E> void fillAlignedBlocks(Byte* d, uint64_t bytes, V4i v, uint64_t pattern8)
{
    for (; bytes >= 64; bytes -= 64, d += 64)
    {
        storea16(d, v);
        storea16(d + 16, v);
        storea16(d + 32, v);
        storea16(d + 48, v);
    }
    for (; bytes >= 16; bytes -= 16, d += 16)
        storea16(d, v);
    fillTail<E>(d, bytes, pattern8);
}

// Fill of `count` E-byte elements at an E-aligned address with the 8-byte pattern (8 / E elements).
template <uint32_t E> void fillAlignedPattern(Byte* d, uint64_t count, uint64_t pattern8)
{
    const V4i v = V4i::splatBits64(pattern8);
    uint64_t bytes = count * E;
    if (!stream::patternFillIsLarge(count, E))
    {
        if (bytes < 16)
        {
            fillTail<E>(d, bytes, pattern8);
            return;
        }
        storeu16(d, v);
        const uint64_t head = (16 - (addressOf(d) & 15)) & 15;
        fillAlignedBlocks<E>(d + head, bytes - head, v, pattern8);
        return;
    }
    // Large: single elements up to a 16-byte boundary, then ask the processor how big its cache is.
    for (; (addressOf(d) & 15) != 0 && bytes != 0; d += E, bytes -= E)
        std::memcpy(d, &pattern8, E);
    if (!stream::chosen(stream::patternFillStreams(bytes, vp_core_probe_cache_leaf2(0))))
    {
        fillAlignedBlocks<E>(d, bytes, v, pattern8);
        return;
    }
    for (; bytes >= 16; bytes -= 16, d += 16)
        stream16(d, v);
    _mm_sfence();
    fillTail<E>(d, bytes, pattern8);
}

// Pattern fill of `count` elements of E bytes (2, 4 or 8) with the element at `pattern`.
template <uint32_t E> void* fillPattern(const void* pattern, void* dst, uint32_t count)
{
    static_assert(E == 2 || E == 4 || E == 8);
    constexpr uint32_t H = E / 2; // half an element
    Byte* d = static_cast<Byte*>(dst);
    uint64_t n = count;
    uint64_t p8 = 0;
    std::memcpy(&p8, pattern, E);
    if constexpr (E == 2)
        p8 |= p8 << 16;
    if constexpr (E <= 4)
        p8 |= p8 << 32;

    const uintptr_t mis = addressOf(d) % E;
    if (E > 2 && mis == H)
    {
        // Half an element off: the first and last elements are stored whole, the rest is an aligned fill of
        // the pattern rotated by half an element, ending where the last element's store already wrote.
        std::memcpy(d, pattern, E);
        std::memcpy(d + (n - 1) * E, pattern, E);
        const uint64_t rotated =
            E == 4 ? (((p8 >> 16) & 0xFFFF0000FFFFull) | ((p8 << 16) & 0xFFFF0000FFFF0000ull))
                   : ((p8 >> 32) | (p8 << 32));
        fillAlignedPattern<E>(d + H, n - 1, rotated);
        return dst;
    }
    if (mis != 0)
    {
        for (uint64_t i = 0; i < n; ++i)
            std::memcpy(d + i * E, pattern, E);
        return dst;
    }
    fillAlignedPattern<E>(d, n, p8);
    return dst;
}

// Pattern fill of `count` 16-byte elements. Half an element off 16-byte alignment, the low half goes to the
// start and the high half to the last 8 bytes, and the rest is an aligned fill of the pattern with its halves
// swapped; any other misalignment stores element by element.
inline void* fillPattern128(const void* pattern, void* dst, uint32_t count)
{
    Byte* d = static_cast<Byte*>(dst);
    uint64_t n = count;
    V4i v = V4i::loadu(pattern);
    const uintptr_t mis = addressOf(d) & 15;
    if (mis == 8)
    {
        const auto* p = static_cast<const Byte*>(pattern);
        copy8(p, d);
        copy8(p + 8, d + 16 * n - 8);
        v = permute<2, 3, 0, 1>(v);
        d += 8;
        --n;
    }
    else if (mis != 0)
    {
        for (; n != 0; --n, d += 16)
            storeu16(d, v);
        return dst;
    }
    if (n < 4)
    {
        for (; n != 0; --n, d += 16)
            storea16(d, v);
        return dst;
    }
    if (stream::pattern128IsLarge(n) &&
        stream::chosen(stream::patternFillStreams(16 * n, vp_core_probe_cache_leaf2(0))))
    {
        for (; n != 0; --n, d += 16)
            stream16(d, v);
        _mm_sfence();
        return dst;
    }
    for (; n >= 4; n -= 4, d += 64)
    {
        storea16(d, v);
        storea16(d + 16, v);
        storea16(d + 32, v);
        storea16(d + 48, v);
    }
    for (; n != 0; --n, d += 16)
        storea16(d, v);
    return dst;
}

// Zero n bytes (under 16): two overlapping stores, or single bytes.
inline void zeroSmall(Byte* d, uint64_t n)
{
    if (n >= 8)
    {
        store8(d, 0);
        store8(d + n - 8, 0);
    }
    else if (n >= 4)
    {
        store4(d, 0);
        store4(d + n - 4, 0);
    }
    else
        for (uint64_t i = 0; i < n; ++i)
            d[i] = 0;
}

inline void* zeroBytes(void* dst, uint64_t n)
{
    Byte* d = static_cast<Byte*>(dst);
    if (n < 16)
    {
        zeroSmall(d, n);
        return dst;
    }
    if ((addressOf(d) & 15) != 0)
    {
        const uint64_t h = 16 - (addressOf(d) & 15);
        if (h & 1)
            *d++ = 0;
        if (h & 2)
            store2(d, 0), d += 2;
        if (h & 4)
            store4(d, 0), d += 4;
        if (h & 8)
            store8(d, 0), d += 8;
        n -= h;
    }
    const V4i z = V4i::zero();
    if (stream::zeroBytesIsLarge(n) &&
        stream::chosen(stream::zeroBytesStreams(n, vp_core_probe_cache_leaf2(0))))
    {
        for (; n >= 16; n -= 16, d += 16)
            stream16(d, z);
        _mm_sfence();
    }
    else
    {
        for (; n >= 64; n -= 64, d += 64)
        {
            storea16(d, z);
            storea16(d + 16, z);
            storea16(d + 32, z);
            storea16(d + 48, z);
        }
        for (; n >= 16; n -= 16, d += 16)
            storea16(d, z);
    }
    zeroSmall(d, n);
    return dst;
}
} // namespace
} // namespace vpk::VP_CLASS_NS

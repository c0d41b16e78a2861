// The building blocks the byte copy and move kernels of every class share: piece ladders as the bits of a
// length ask, 64-byte block loops, the streaming loop with its read-ahead pass, and the head that aligns
// the destination. The class files choose the loads and stores of the wide pieces.
#pragma once

#include "basic/mem_pieces.h"

namespace vpk::VP_CLASS_NS
{
using PieceCopy = void (*)(const Byte*, Byte*);
using TailCopy = void (*)(const Byte*, Byte*, uint64_t);

inline void aligned16Piece(const Byte* s, Byte* d)
{
    storea16(d, loada16(s));
}
inline void aligned32Piece(const Byte* s, Byte* d)
{
    storea16(d, loada16(s)), storea16(d + 16, loada16(s + 16));
}

// Pieces of 32, 16, 8, 4, 2 and 1 bytes from the start as the bits of n (under 64) ask.
template <PieceCopy Piece32, PieceCopy Piece16> inline void forwardBits(const Byte* s, Byte* d, uint64_t n)
{
    if (n & 32)
        Piece32(s, d), s += 32, d += 32;
    if (n & 16)
        Piece16(s, d), s += 16, d += 16;
    if (n & 8)
        copy8(s, d), s += 8, d += 8;
    if (n & 4)
        copy4(s, d), s += 4, d += 4;
    if (n & 2)
        copy2(s, d), s += 2, d += 2;
    if (n & 1)
        copy1(s, d);
}

// Pieces of 1, 2, 4, 8, 16 and 32 bytes taken off the end (se, de one past it) as the bits of n ask.
template <PieceCopy Piece32, PieceCopy Piece16>
inline void backwardBits(const Byte*& se, Byte*& de, uint64_t n)
{
    if (n & 1)
        se -= 1, de -= 1, copy1(se, de);
    if (n & 2)
        se -= 2, de -= 2, copy2(se, de);
    if (n & 4)
        se -= 4, de -= 4, copy4(se, de);
    if (n & 8)
        se -= 8, de -= 8, copy8(se, de);
    if (n & 16)
        se -= 16, de -= 16, Piece16(se, de);
    if (n & 32)
        se -= 32, de -= 32, Piece32(se, de);
}

// Under 16 bytes: 8 and 4 as the bits of n ask, then the last 1 to 3 bytes from the end.
inline void under16Bytes(const Byte* s, Byte* d, uint64_t n)
{
    if (n & 8)
        copy8(s, d), s += 8, d += 8;
    if (n & 4)
        copy4(s, d), s += 4, d += 4;
    for (uint64_t k = n & 3; k != 0;)
    {
        --k;
        d[k] = s[k];
    }
}

// Pieces of 1, 2, 4 and 8 bytes, as the low bits of the destination's address ask, until it is 16-byte
// aligned; the caller has at least 15 bytes to copy. Leaves s, d and n at the rest.
inline void alignDestinationByPieces(const Byte*& s, Byte*& d, uint64_t& n)
{
    const auto step = [&](uint64_t k) { s += k, d += k, n -= k; };
    if (addressOf(d) & 1)
        copy1(s, d), step(1);
    if (addressOf(d) & 2)
        copy2(s, d), step(2);
    if (addressOf(d) & 4)
        copy4(s, d), step(4);
    if (addressOf(d) & 8)
        copy8(s, d), step(8);
}

// 64-byte blocks to an aligned destination while 64 bytes remain, each block loaded whole before it is
// stored; Load reads the source (aligned or not). Leaves s, d and n at the rest.
template <V4i (*Load)(const Byte*)> inline void forwardBlocks64(const Byte*& s, Byte*& d, uint64_t& n)
{
    for (; n >= 64; n -= 64, s += 64, d += 64)
    {
        const V4i a = Load(s), b = Load(s + 16), c = Load(s + 32), e = Load(s + 48);
        storea16(d, a), storea16(d + 16, b), storea16(d + 32, c), storea16(d + 48, e);
    }
}

// 64-byte blocks from the end (se, de one past it) down to d; both aligned, the length a multiple of 64.
inline void backwardBlocks64(const Byte* se, Byte* de, const Byte* d)
{
    while (de != d)
    {
        se -= 64, de -= 64;
        const V4i a = loada16(se), b = loada16(se + 16), c = loada16(se + 32), e = loada16(se + 48);
        storea16(de + 48, e), storea16(de + 32, c), storea16(de + 16, b), storea16(de, a);
    }
}

// Streaming stores in 256 KiB chunks, each read ahead first (one byte every TouchStride), so the loads
// hit the cache while the stores bypass it; the last bytes under 16 by Tail.
template <uint64_t TouchStride, TailCopy Tail>
inline void streamWithReadAhead(const Byte* s, Byte* d, uint64_t n)
{
    constexpr uint64_t kChunk = 0x40000;
    for (; n >= kChunk; n -= kChunk)
    {
        for (uint64_t k = 0; k < kChunk; k += TouchStride)
            touch(s + k);
        for (uint64_t k = 0; k < kChunk; k += 16, s += 16, d += 16)
            stream16(d, loadu16(s));
    }
    for (int64_t k = static_cast<int64_t>(n) - static_cast<int64_t>(TouchStride); k >= 0;
         k -= static_cast<int64_t>(TouchStride))
        touch(s + k);
    for (; n >= 16; n -= 16, s += 16, d += 16)
        stream16(d, loadu16(s));
    _mm_sfence();
    Tail(s, d, n);
}

// A copy of 64 bytes or more whose destination is aligned by one unaligned 16-byte piece first. Kernel
// provides small (under 64 bytes), bothAligned, streams(n) / streaming, and ordinary (destination aligned,
// the source as it comes).
template <class Kernel> inline void copyAligningDestination(const Byte* s, Byte* d, uint64_t n)
{
    if (n < 64)
    {
        Kernel::small(s, d, n);
        return;
    }
    if ((addressOf(d) & 15) != 0)
    {
        storeu16(d, loadu16(s));
        const uint64_t h = 16 - (addressOf(d) & 15);
        s += h, d += h, n -= h;
        if (n < 64)
        {
            Kernel::small(s, d, n);
            return;
        }
        if ((addressOf(s) & 15) == 0)
        {
            Kernel::bothAligned(s, d, n);
            return;
        }
    }
    if (Kernel::streams(n))
    {
        Kernel::streaming(s, d, n);
        return;
    }
    Kernel::ordinary(s, d, n);
}
} // namespace vpk::VP_CLASS_NS

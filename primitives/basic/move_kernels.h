// Overlap-safe byte move of classes 2 to 5 (class 5 runs the same code in the AVX encoding, 16-byte
// registers only). Forwards when the source lies above the destination, backwards when below; each piece
// or block is loaded whole before any of it is stored.
#pragma once

#include "basic/copy_pieces.h"

namespace vpk::VP_CLASS_NS
{
namespace move
{
namespace
{
inline void piece32(const Byte* s, Byte* d)
{
    const uint64_t a = load8(s), b = load8(s + 8), c = load8(s + 16), e = load8(s + 24);
    store8(d, a), store8(d + 8, b), store8(d + 16, c), store8(d + 24, e);
}
inline void piece16(const Byte* s, Byte* d)
{
    storeu16(d, loadHalves16(s));
}

inline void forward(const Byte* s, Byte* d, uint64_t n)
{
    if (n < 64)
    {
        forwardBits<piece32, piece16>(s, d, n);
        return;
    }
    if (((addressOf(s) | addressOf(d)) & 15) == 0)
    {
        forwardBlocks64<loada16>(s, d, n);
        forwardBits<piece32, piece16>(s, d, n);
        return;
    }
    alignDestinationByPieces(s, d, n);
    for (; n >= 32; n -= 32, s += 32, d += 32)
    {
        const V4i a = loadBySourceAlignment(s), b = loadBySourceAlignment(s + 16);
        storea16(d, a), storea16(d + 16, b);
    }
    forwardBits<piece32, piece16>(s, d, n); // under 32: 16, 8, 4, 2, 1
}

inline void backward(const Byte* s, Byte* d, uint64_t n)
{
    const Byte* se = s + n;
    Byte* de = d + n;
    if (n < 64)
    {
        backwardBits<piece32, piece16>(se, de, n);
        return;
    }
    if (((addressOf(s) | addressOf(d)) & 15) == 0)
    {
        backwardBits<piece32, piece16>(se, de, n & 63);
        backwardBlocks64(se, de, d);
        return;
    }
    const auto step = [&](uint64_t k) { se -= k, de -= k, n -= k; };
    if (addressOf(de) & 1)
        step(1), copy1(se, de);
    if (addressOf(de) & 2)
        step(2), copy2(se, de);
    if (addressOf(de) & 4)
        step(4), copy4(se, de);
    if (addressOf(de) & 8)
        step(8), copy8(se, de);
    for (; n >= 32; n -= 32)
    {
        se -= 32, de -= 32;
        const V4i a = loadBySourceAlignment(se), b = loadBySourceAlignment(se + 16);
        storea16(de + 16, b), storea16(de, a);
    }
    // The rest, under 32 bytes, from the top down: 16, 8, 4, 2, 1.
    for (uint64_t piece = 16; piece != 0; piece /= 2)
        if (n & piece)
        {
            se -= piece, de -= piece;
            switch (piece)
            {
            case 16:
                piece16(se, de);
                break;
            case 8:
                copy8(se, de);
                break;
            case 4:
                copy4(se, de);
                break;
            case 2:
                copy2(se, de);
                break;
            default:
                copy1(se, de);
                break;
            }
        }
}

// A move by the given forward and backward passes; a move onto itself does nothing.
template <void (*Forward)(const Byte*, Byte*, uint64_t), void (*Backward)(const Byte*, Byte*, uint64_t)>
inline void bytesBy(const void* src, void* dst, uint64_t n)
{
    const auto* s = static_cast<const Byte*>(src);
    auto* d = static_cast<Byte*>(dst);
    if (s == d)
        return;
    if (s > d)
        Forward(s, d, n);
    else
        Backward(s, d, n);
}

inline void bytes(const void* src, void* dst, uint64_t n)
{
    bytesBy<forward, backward>(src, dst, n);
}
} // namespace
} // namespace move
} // namespace vpk::VP_CLASS_NS

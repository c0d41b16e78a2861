// Overlap-safe byte move in baseline instructions only, the one classes 0 and 1 run. Copies forwards when
// the source lies above the destination and backwards when below; every piece is loaded whole before it is
// stored, so a store never reaches source bytes still to be read.
#pragma once

#include "core/class_name.h"
#include "basic/mem_pieces.h"
#include "basic/move_kernels.h"

namespace vpk::VP_CLASS_NS
{
namespace moveBaseline
{
namespace
{
using move::piece32;
inline void piece16(const Byte* s, Byte* d)
{
    const uint64_t a = load8(s), b = load8(s + 8);
    store8(d, a), store8(d + 8, b);
}

// Pieces of 32 (only when `with32`), 16, 8 and 4 bytes while that much remains, then single bytes.
inline void forwardPieces(const Byte* s, Byte* d, uint64_t n, bool with32)
{
    if (with32)
        for (; n >= 32; n -= 32, s += 32, d += 32)
            piece32(s, d);
    for (; n >= 16; n -= 16, s += 16, d += 16)
        piece16(s, d);
    for (; n >= 8; n -= 8, s += 8, d += 8)
        copy8(s, d);
    for (; n >= 4; n -= 4, s += 4, d += 4)
        copy4(s, d);
    for (; n != 0; --n)
        *d++ = *s++;
}

// The same from the end: se and de point one past the last byte.
inline void backwardPieces(const Byte* se, Byte* de, uint64_t n, bool with32)
{
    if (with32)
        for (; n >= 32; n -= 32)
            se -= 32, de -= 32, piece32(se, de);
    for (; n >= 16; n -= 16)
        se -= 16, de -= 16, piece16(se, de);
    for (; n >= 8; n -= 8)
        se -= 8, de -= 8, copy8(se, de);
    for (; n >= 4; n -= 4)
        se -= 4, de -= 4, copy4(se, de);
    for (; n != 0; --n)
        *--de = *--se;
}

inline void moveForward(const Byte* s, Byte* d, uint64_t n)
{
    if (n < 64)
    {
        forwardPieces(s, d, n, true);
        return;
    }
    const uint64_t h = (16 - (addressOf(d) & 15)) & 15;
    if (h & 8)
        copy8(s, d), s += 8, d += 8;
    if (h & 4)
        copy4(s, d), s += 4, d += 4;
    for (uint64_t k = h & 3; k != 0; --k)
        *d++ = *s++;
    n -= h;
    for (; n >= 32; n -= 32, s += 32, d += 32)
    {
        const V4i a = loadBySourceAlignment(s), b = loadBySourceAlignment(s + 16);
        storea16(d, a), storea16(d + 16, b);
    }
    forwardPieces(s, d, n, false);
}

inline void moveBackward(const Byte* s, Byte* d, uint64_t n)
{
    const Byte* se = s + n;
    Byte* de = d + n;
    if (n < 64)
    {
        backwardPieces(se, de, n, true);
        return;
    }
    const uint64_t h = addressOf(de) & 15;
    if (h & 8)
        se -= 8, de -= 8, copy8(se, de);
    if (h & 4)
        se -= 4, de -= 4, copy4(se, de);
    for (uint64_t k = h & 3; k != 0; --k)
        *--de = *--se;
    n -= h;
    for (; n >= 32; n -= 32)
    {
        se -= 32, de -= 32;
        const V4i a = loadBySourceAlignment(se), b = loadBySourceAlignment(se + 16);
        storea16(de + 16, b), storea16(de, a);
    }
    backwardPieces(se, de, n, false);
}

// (src, dst, byte count).
inline void bytes(const void* src, void* dst, uint64_t n)
{
    move::bytesBy<moveForward, moveBackward>(src, dst, n);
}
} // namespace
} // namespace moveBaseline
} // namespace vpk::VP_CLASS_NS

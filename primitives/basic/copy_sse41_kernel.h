// Byte copy of class 4 (also the class-2 FFT family's copy, vpk_vec_copy_nt_bytes_ssse3): sources that are
// 4, 8 or 12 bytes off alignment are read with aligned loads and realigned in registers, the direction of
// aligned copies avoids 4 KiB aliasing, and large copies stream after a read-ahead pass.
#pragma once

#include "basic/copy_pieces.h"
#include "basic/stream_policy.h"

namespace vpk::VP_CLASS_NS
{
namespace sse41copy
{
namespace
{
// Under 64 bytes: 32, 16, 8 and 4-byte pieces from the start, then the last 1 to 3 bytes from the end.
inline void small(const Byte* s, Byte* d, uint64_t n)
{
    if (n & 32)
    {
        const V4i a = loadu16(s), b = loadu16(s + 16);
        storeu16(d, a), storeu16(d + 16, b);
        s += 32, d += 32;
    }
    if (n & 16)
        storeu16(d, loadu16(s)), s += 16, d += 16;
    under16Bytes(s, d, n);
}

// Both 16-byte aligned.
inline void bothAligned(const Byte* s, Byte* d, uint64_t n)
{
    if (stream::copySse41Forwards(addressOf(s), addressOf(d)))
    {
        forwardBlocks64<loada16>(s, d, n);
        forwardBits<aligned32Piece, aligned16Piece>(s, d, n);
        return;
    }
    // Backwards: the odd pieces at the end first, then 64-byte blocks from the end to the start.
    const Byte* se = s + n;
    Byte* de = d + n;
    backwardBits<aligned32Piece, aligned16Piece>(se, de, n);
    backwardBlocks64(se, de, d);
}

inline void unalignedSource(const Byte* s, Byte* d, uint64_t n) // destination aligned
{
    forwardBlocks64<loadu16>(s, d, n);
    small(s, d, n);
}

// Source 4, 8 or 12 bytes past a 16-byte boundary (K), destination aligned: aligned loads joined in
// registers. Sixteen bytes stay in reserve so the aligned loads never pass the source's end.
template <int K> void shifted(const Byte* s, Byte* d, uint64_t n)
{
    storeu16(d, loadu16(s));
    s += 16, d += 16, n -= 16;
    const Byte* a = s - K;
    for (; n >= 64 + 16; n -= 64, a += 64, d += 64)
    {
        const V4i x0 = loada16(a), x1 = loada16(a + 16), x2 = loada16(a + 32), x3 = loada16(a + 48),
                  x4 = loada16(a + 64);
        storea16(d, alignBytes<K>(x0, x1));
        storea16(d + 16, alignBytes<K>(x1, x2));
        storea16(d + 32, alignBytes<K>(x2, x3));
        storea16(d + 48, alignBytes<K>(x3, x4));
    }
    unalignedSource(a + K, d, n);
}

struct Kernel
{
    static void small(const Byte* s, Byte* d, uint64_t n) { sse41copy::small(s, d, n); }
    static void bothAligned(const Byte* s, Byte* d, uint64_t n) { sse41copy::bothAligned(s, d, n); }
    static bool streams(uint64_t n)
    {
        return stream::copySse41Considered(n) &&
               stream::chosen(stream::copySse41Streams(n, vp_core_probe_cache_leaf2(0)));
    }
    static void streaming(const Byte* s, Byte* d, uint64_t n)
    {
        streamWithReadAhead<64, sse41copy::small>(s, d, n);
    }
    static void ordinary(const Byte* s, Byte* d, uint64_t n) // destination aligned
    {
        switch (addressOf(s) & 15)
        {
        case 0:
            sse41copy::bothAligned(s, d, n);
            break;
        case 4:
            shifted<4>(s, d, n);
            break;
        case 8:
            shifted<8>(s, d, n);
            break;
        case 12:
            shifted<12>(s, d, n);
            break;
        default:
            unalignedSource(s, d, n);
            break;
        }
    }
};

inline void copy(const Byte* s, Byte* d, uint64_t n)
{
    copyAligningDestination<Kernel>(s, d, n);
}
} // namespace
} // namespace sse41copy
} // namespace vpk::VP_CLASS_NS

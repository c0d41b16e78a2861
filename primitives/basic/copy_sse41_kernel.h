// Byte copy of class 4 (also the class-2 FFT family's copy, vpk_vec_copy_nt_bytes_ssse3): sources that are
// 4, 8 or 12 bytes off alignment are read with aligned loads and realigned in registers, the direction of
// aligned copies avoids 4 KiB aliasing, and large copies stream after a read-ahead pass.
#pragma once

#include <tmmintrin.h>

#include "basic/mem_pieces.h"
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
        const __m128i a = loadu16(s), b = loadu16(s + 16);
        storeu16(d, a), storeu16(d + 16, b);
        s += 32, d += 32;
    }
    if (n & 16)
        storeu16(d, loadu16(s)), s += 16, d += 16;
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

inline void forwardPieces(const Byte* s, Byte* d, uint64_t n)
{
    if (n & 32)
        storea16(d, loada16(s)), storea16(d + 16, loada16(s + 16)), s += 32, d += 32;
    if (n & 16)
        storea16(d, loada16(s)), s += 16, d += 16;
    if (n & 8)
        copy8(s, d), s += 8, d += 8;
    if (n & 4)
        copy4(s, d), s += 4, d += 4;
    if (n & 2)
        copy2(s, d), s += 2, d += 2;
    if (n & 1)
        copy1(s, d);
}

// Both 16-byte aligned.
inline void bothAligned(const Byte* s, Byte* d, uint64_t n)
{
    if (stream::copySse41Forwards(addressOf(s), addressOf(d)))
    {
        for (; n >= 64; n -= 64, s += 64, d += 64)
        {
            const __m128i a = loada16(s), b = loada16(s + 16), c = loada16(s + 32), e = loada16(s + 48);
            storea16(d, a), storea16(d + 16, b), storea16(d + 32, c), storea16(d + 48, e);
        }
        forwardPieces(s, d, n);
        return;
    }
    // Backwards: the odd pieces at the end first, then 64-byte blocks from the end to the start.
    const Byte* se = s + n;
    Byte* de = d + n;
    if (n & 1)
        se -= 1, de -= 1, copy1(se, de);
    if (n & 2)
        se -= 2, de -= 2, copy2(se, de);
    if (n & 4)
        se -= 4, de -= 4, copy4(se, de);
    if (n & 8)
        se -= 8, de -= 8, copy8(se, de);
    if (n & 16)
        se -= 16, de -= 16, storea16(de, loada16(se));
    if (n & 32)
        se -= 32, de -= 32, storea16(de, loada16(se)), storea16(de + 16, loada16(se + 16));
    while (de != d)
    {
        se -= 64, de -= 64;
        const __m128i a = loada16(se), b = loada16(se + 16), c = loada16(se + 32), e = loada16(se + 48);
        storea16(de + 48, e), storea16(de + 32, c), storea16(de + 16, b), storea16(de, a);
    }
}

inline void unalignedSource(const Byte* s, Byte* d, uint64_t n) // destination aligned
{
    for (; n >= 64; n -= 64, s += 64, d += 64)
    {
        const __m128i a = loadu16(s), b = loadu16(s + 16), c = loadu16(s + 32), e = loadu16(s + 48);
        storea16(d, a), storea16(d + 16, b), storea16(d + 32, c), storea16(d + 48, e);
    }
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
        const __m128i x0 = loada16(a), x1 = loada16(a + 16), x2 = loada16(a + 32), x3 = loada16(a + 48),
                      x4 = loada16(a + 64);
        storea16(d, _mm_alignr_epi8(x1, x0, K));
        storea16(d + 16, _mm_alignr_epi8(x2, x1, K));
        storea16(d + 32, _mm_alignr_epi8(x3, x2, K));
        storea16(d + 48, _mm_alignr_epi8(x4, x3, K));
    }
    unalignedSource(a + K, d, n);
}

inline void ordinary(const Byte* s, Byte* d, uint64_t n) // destination aligned
{
    switch (addressOf(s) & 15)
    {
    case 0:
        bothAligned(s, d, n);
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

inline void streaming(const Byte* s, Byte* d, uint64_t n)
{
    constexpr uint64_t kChunk = 0x40000;
    for (; n >= kChunk; n -= kChunk)
    {
        for (uint64_t k = 0; k < kChunk; k += 64)
            touch(s + k);
        for (uint64_t k = 0; k < kChunk; k += 16, s += 16, d += 16)
            stream16(d, loadu16(s));
    }
    for (int64_t k = static_cast<int64_t>(n) - 64; k >= 0; k -= 64)
        touch(s + k);
    for (; n >= 16; n -= 16, s += 16, d += 16)
        stream16(d, loadu16(s));
    _mm_sfence();
    small(s, d, n);
}

inline void copy(const Byte* s, Byte* d, uint64_t n)
{
    if (n < 64)
    {
        small(s, d, n);
        return;
    }
    if ((addressOf(d) & 15) != 0)
    {
        storeu16(d, loadu16(s));
        const uint64_t h = 16 - (addressOf(d) & 15);
        s += h, d += h, n -= h;
        if (n < 64)
        {
            small(s, d, n);
            return;
        }
        if ((addressOf(s) & 15) == 0)
        {
            bothAligned(s, d, n);
            return;
        }
    }
    if (stream::copySse41Considered(n) &&
        stream::chosen(stream::copySse41Streams(n, vp_core_probe_cache_leaf2(0))))
    {
        streaming(s, d, n);
        return;
    }
    ordinary(s, d, n);
}
} // namespace
} // namespace sse41copy
} // namespace vpk::VP_CLASS_NS

// Byte copy of classes 0 and 1: baseline instructions only (these processors may lack SSE3), 16-byte
// aligned stores after a destination head, and streaming stores with a read-ahead pass once the copy
// exceeds half the cache share of one core.
#include "basic/mem_pieces.h"
#include "basic/stream_policy.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
// Under 64 bytes: single bytes downwards (under 8), or 8-byte words at aligned destination addresses from
// the top, with the first and last 8 bytes stored unaligned.
void copySmall(const Byte* s, Byte* d, uint64_t n)
{
    if (n < 8)
    {
        while (n != 0)
        {
            --n;
            d[n] = s[n];
        }
        return;
    }
    copy8(s + n - 8, d + n - 8);
    uint64_t off = ((addressOf(d) + n) & ~uintptr_t{7}) - addressOf(d); // offset of the last 8-byte boundary
    while (off >= 8)
    {
        off -= 8;
        copy8(s + off, d + off);
    }
    if (off != 0)
        copy8(s, d);
}

void copyAligned(const Byte* s, Byte* d, uint64_t n) // both 16-byte aligned
{
    for (; n >= 64; n -= 64, s += 64, d += 64)
    {
        const __m128i a = loada16(s), b = loada16(s + 16), c = loada16(s + 32), e = loada16(s + 48);
        storea16(d, a), storea16(d + 16, b), storea16(d + 32, c), storea16(d + 48, e);
    }
    for (; n >= 16; n -= 16, s += 16, d += 16)
        storea16(d, loada16(s));
    copySmall(s, d, n);
}

void copyUnalignedSource(const Byte* s, Byte* d, uint64_t n) // destination 16-byte aligned
{
    for (; n >= 64; n -= 64, s += 64, d += 64)
    {
        const __m128i a = loadu16(s), b = loadu16(s + 16), c = loadu16(s + 32), e = loadu16(s + 48);
        storea16(d, a), storea16(d + 16, b), storea16(d + 32, c), storea16(d + 48, e);
    }
    copySmall(s, d, n);
}

void copyStreaming(const Byte* s, Byte* d, uint64_t n)
{
    constexpr uint64_t kChunk = 0x40000;
    for (; n >= kChunk; n -= kChunk)
    {
        for (uint64_t k = 0; k < kChunk; k += 128)
            touch(s + k);
        for (uint64_t k = 0; k < kChunk; k += 16, s += 16, d += 16)
            stream16(d, loadu16(s));
    }
    for (int64_t k = static_cast<int64_t>(n) - 128; k >= 0; k -= 128)
        touch(s + k);
    for (; n >= 16; n -= 16, s += 16, d += 16)
        stream16(d, loadu16(s));
    _mm_sfence();
    copySmall(s, d, n);
}

void copyBytes(const Byte* s, Byte* d, uint64_t n)
{
    if (n < 64)
    {
        copySmall(s, d, n);
        return;
    }
    if ((addressOf(d) & 15) != 0)
    {
        storeu16(d, loadu16(s));
        const uint64_t h = 16 - (addressOf(d) & 15);
        s += h, d += h, n -= h;
        if (n < 64)
        {
            copySmall(s, d, n);
            return;
        }
        if ((addressOf(s) & 15) == 0)
        {
            copyAligned(s, d, n);
            return;
        }
    }
    if (stream::copySse2Considered(n) &&
        stream::chosen(stream::copySse2Streams(n, vp_core_probe_cache_leaf2(1))))
    {
        copyStreaming(s, d, n);
        return;
    }
    if ((addressOf(s) & 15) == 0)
        copyAligned(s, d, n);
    else
        copyUnalignedSource(s, d, n);
}
} // namespace
} // namespace vpk::VP_CLASS_NS

extern "C" void* vpk_vec_copy_bytes_sse2(const void* src, void* dst, uint64_t bytes)
{
    using namespace vpk::VP_CLASS_NS;
    copyBytes(static_cast<const Byte*>(src), static_cast<Byte*>(dst), bytes);
    return dst;
}

#define VPK_COPY_KERNEL vpk_vec_copy_bytes_sse2
#include "basic/copy_class.inc"

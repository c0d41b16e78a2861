// Byte copy of classes 0 and 1: baseline instructions only (these processors may lack SSE3), 16-byte
// aligned stores after a destination head, and streaming stores with a read-ahead pass once the copy
// exceeds half the cache share of one core.
#include "basic/copy_pieces.h"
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

struct Kernel
{
    static void small(const Byte* s, Byte* d, uint64_t n) { copySmall(s, d, n); }
    static void bothAligned(const Byte* s, Byte* d, uint64_t n)
    {
        forwardBlocks64<loada16>(s, d, n);
        for (; n >= 16; n -= 16, s += 16, d += 16)
            storea16(d, loada16(s));
        copySmall(s, d, n);
    }
    static bool streams(uint64_t n)
    {
        return stream::copySse2Considered(n) &&
               stream::chosen(stream::copySse2Streams(n, vp_core_probe_cache_leaf2(1)));
    }
    static void streaming(const Byte* s, Byte* d, uint64_t n)
    {
        streamWithReadAhead<128, copySmall>(s, d, n);
    }
    static void ordinary(const Byte* s, Byte* d, uint64_t n)
    {
        if ((addressOf(s) & 15) == 0)
        {
            bothAligned(s, d, n);
            return;
        }
        forwardBlocks64<loadu16>(s, d, n);
        copySmall(s, d, n);
    }
};
} // namespace
} // namespace vpk::VP_CLASS_NS

extern "C" void* vpk_vec_copy_bytes_sse2(const void* src, void* dst, uint64_t bytes)
{
    using namespace vpk::VP_CLASS_NS;
    copyAligningDestination<Kernel>(static_cast<const Byte*>(src), static_cast<Byte*>(dst), bytes);
    return dst;
}

namespace vpk::VP_CLASS_NS::copy
{
constexpr auto kByteKernel = vpk_vec_copy_bytes_sse2;
} // namespace vpk::VP_CLASS_NS::copy

#include "basic/copy_class.inc"

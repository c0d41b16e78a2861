// Byte copy of class 5: 32-byte vectors, a backward loop of 16-byte copies from 16 KiB on, and streaming
// stores when the copy is larger than the largest cache.
#include "basic/copy_pieces.h"
#include "basic/stream_policy.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
void unaligned32Piece(const Byte* s, Byte* d)
{
    V8i::loadu(s).storeu(d);
}
void unaligned16Piece(const Byte* s, Byte* d)
{
    storeu16(d, loadu16(s));
}

// Under 256 bytes: 128, 64, 32, 16, 8, 4, 2 and 1-byte pieces as the bits of n ask.
void copyLadder(const Byte* s, Byte* d, uint64_t n)
{
    if (n & 128)
    {
        const V8i a = V8i::loadu(s), b = V8i::loadu(s + 32), c = V8i::loadu(s + 64), e = V8i::loadu(s + 96);
        a.storeu(d), b.storeu(d + 32), c.storeu(d + 64), e.storeu(d + 96);
        s += 128, d += 128;
    }
    if (n & 64)
    {
        const V8i a = V8i::loadu(s), b = V8i::loadu(s + 32);
        a.storeu(d), b.storeu(d + 32);
        s += 64, d += 64;
    }
    forwardBits<unaligned32Piece, unaligned16Piece>(s, d, n);
}

// From the end towards the start in 64-byte groups of 16-byte copies; the ragged end is covered first.
template <bool AlignedSource> void copyBackward(const Byte* s, Byte* d, uint64_t n)
{
    if (n % 64 != 0)
    {
        const V8i a = V8i::loadu(s + n - 64), b = V8i::loadu(s + n - 32);
        a.storeu(d + n - 64), b.storeu(d + n - 32);
    }
    for (uint64_t k = n & ~uint64_t{63}; k != 0; k -= 64)
    {
        const Byte* p = s + k - 64;
        const V4i a = AlignedSource ? loada16(p) : loadu16(p);
        const V4i b = AlignedSource ? loada16(p + 16) : loadu16(p + 16);
        const V4i c = AlignedSource ? loada16(p + 32) : loadu16(p + 32);
        const V4i e = AlignedSource ? loada16(p + 48) : loadu16(p + 48);
        Byte* q = d + k - 64;
        storea16(q + 48, e), storea16(q + 32, c), storea16(q + 16, b), storea16(q, a);
    }
}

void copyBytes(const Byte* s, Byte* d, uint64_t n)
{
    if (n < 256)
    {
        copyLadder(s, d, n);
        return;
    }
    if ((addressOf(d) & 31) != 0)
    {
        V8i::loadu(s).storeu(d);
        const uint64_t h = 32 - (addressOf(d) & 31);
        s += h, d += h, n -= h;
    }
    if ((addressOf(s) & 31) == 0)
    {
        if (n >= 0x4000)
        {
            copyBackward<true>(s, d, n);
            return;
        }
        for (; n >= 256; n -= 256, s += 256, d += 256)
            for (int k = 7; k >= 0; --k)
                V8i::load(s + 32 * k).store(d + 32 * k);
    }
    else if (n >= 0x4000)
    {
        copyBackward<false>(s, d, n);
        return;
    }
    else if ((addressOf(s) & 15) == 0)
    {
        for (; n >= 256; n -= 256, s += 256, d += 256)
            for (int k = 0; k < 256; k += 32)
                V8i::loadu(s + k).store(d + k);
    }
    else
    {
        forwardBlocks64<loadu16>(s, d, n);
    }
    copyLadder(s, d, n);
}

void copyStreaming(const Byte* s, Byte* d, uint64_t n)
{
    const uint64_t h = (64 - (addressOf(d) & 63)) & 63;
    if (h != 0)
    {
        const V8i a = V8i::loadu(s), b = V8i::loadu(s + 32);
        a.storeu(d), b.storeu(d + 32);
        s += h, d += h, n -= h;
    }
    for (; n >= 64; n -= 64, s += 64, d += 64)
    {
        const V8i a = V8i::loadu(s), b = V8i::loadu(s + 32);
        a.stream(d), b.stream(d + 32);
    }
    if (n & 32)
        V8i::loadu(s).stream(d), s += 32, d += 32;
    if (n & 16)
        stream16(d, loadu16(s)), s += 16, d += 16;
    copyLadder(s, d, n & 15);
    _mm_sfence();
}
} // namespace
} // namespace vpk::VP_CLASS_NS

extern "C"
{
    void* vpk_vec_copy_bytes_avx(const void* src, void* dst, uint64_t bytes)
    {
        using namespace vpk::VP_CLASS_NS;
        copyBytes(static_cast<const Byte*>(src), static_cast<Byte*>(dst), bytes);
        clearUpper();
        return dst;
    }

    void* vpk_vec_copy_nt_bytes_avx(const void* src, void* dst, uint64_t bytes)
    {
        using namespace vpk::VP_CLASS_NS;
        if (!vpk::stream::avxCopyConsidered(bytes))
            return vpk_vec_copy_bytes_avx(src, dst, bytes);
        int32_t size = 0;
        const VpStatus cache = vp_core_get_max_cache_size(&size);
        if (!vpk::stream::chosen(vpk::stream::avxCopyStreams(bytes, cache, size)))
            return vpk_vec_copy_bytes_avx(src, dst, bytes);
        copyStreaming(static_cast<const Byte*>(src), static_cast<Byte*>(dst), bytes);
        clearUpper();
        return dst;
    }
}

namespace vpk::VP_CLASS_NS::copy
{
namespace
{
// Large copies may stream past the cache; the policy decides from the byte count.
void copyAvx(const void* src, void* dst, uint64_t bytes)
{
    if (vpk::stream::avxCopyConsidered(bytes))
        vpk_vec_copy_nt_bytes_avx(src, dst, bytes);
    else
        vpk_vec_copy_bytes_avx(src, dst, bytes);
}
} // namespace
constexpr auto kByteKernel = copyAvx;
} // namespace vpk::VP_CLASS_NS::copy

#include "basic/copy_class.inc"

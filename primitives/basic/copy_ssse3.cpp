// Byte copy of classes 2 and 3: the destination is aligned piece by piece, unaligned sources are read as
// 8-byte halves (fast on these processors), and copies above half the cache stream without read-ahead.
// This file also holds the class-4 kernel built for class 2 (vpk_vec_copy_nt_bytes_ssse3).
#include "basic/copy_sse41_kernel.h"
#include "basic/stream_policy.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
// Under 128 bytes with an aligned destination: 64, 32 and 16-byte pieces, then the rest.
void copyUnder128(const Byte* s, Byte* d, uint64_t n)
{
    for (uint64_t piece = 64; piece >= 16; piece /= 2)
        if (n & piece)
        {
            for (uint64_t k = 0; k < piece; k += 16)
                storea16(d + k, loadHalves16(s + k));
            s += piece, d += piece;
        }
    under16Bytes(s, d, n & 15);
}

void copyBlocks(const Byte* s, Byte* d, uint64_t n)
{
    if ((addressOf(s) & 15) == 0)
        for (; n >= 128; n -= 128, s += 128, d += 128)
            for (int k = 0; k < 128; k += 16)
                storea16(d + k, loada16(s + k));
    else
        for (; n >= 128; n -= 128, s += 128, d += 128)
            for (int k = 0; k < 128; k += 16)
                storea16(d + k, loadHalves16(s + k));
    copyUnder128(s, d, n);
}

void copyBytes(const Byte* s, Byte* d, uint64_t n)
{
    if (n < 16)
    {
        under16Bytes(s, d, n);
        return;
    }
    alignDestinationByPieces(s, d, n);
    if (n < 128)
    {
        copyUnder128(s, d, n);
        return;
    }
    if (stream::copySsse3Considered(n) &&
        stream::chosen(stream::copySsse3Streams(n, vp_core_probe_cache_leaf2(0))))
    {
        for (; n >= 16; n -= 16, s += 16, d += 16)
            stream16(d, loadu16(s));
        _mm_sfence();
        under16Bytes(s, d, n);
        return;
    }
    copyBlocks(s, d, n);
}
} // namespace
} // namespace vpk::VP_CLASS_NS

extern "C"
{
    void* vpk_vec_copy_bytes_ssse3(const void* src, void* dst, uint64_t bytes)
    {
        using namespace vpk::VP_CLASS_NS;
        copyBytes(static_cast<const Byte*>(src), static_cast<Byte*>(dst), bytes);
        return dst;
    }

    void* vpk_vec_copy_nt_bytes_ssse3(const void* src, void* dst, uint64_t bytes)
    {
        using namespace vpk::VP_CLASS_NS;
        sse41copy::copy(static_cast<const Byte*>(src), static_cast<Byte*>(dst), bytes);
        return dst;
    }
}

namespace vpk::VP_CLASS_NS::copy
{
constexpr auto kByteKernel = vpk_vec_copy_bytes_ssse3;
} // namespace vpk::VP_CLASS_NS::copy

#include "basic/copy_class.inc"

// When the data kernels switch to streaming (non-temporal) stores, as small pure functions so the
// thresholds can be checked without touching gigabytes. Streaming pays only when the data would evict
// the whole cache anyway; below that, ordinary stores keep the result cached for the next stage.
//
// `probe` is what the uncached leaf-2 probe answered (-1: unknown); `cacheStatus`/`cacheSize` are the
// answer of the cached largest-cache query.
#pragma once

#include <cstdint>

#include "core/runtime.h"
#include "vp.h"

namespace vpk::stream
{
namespace
{
constexpr bool known(int64_t probe)
{
    return probe >= 0;
}

// A data-movement kernel's decision, counted when it is to stream.
inline bool chosen(bool streams)
{
    if (streams)
        vpk_streaming_calls.fetch_add(1, std::memory_order_relaxed);
    return streams;
}

// ---- Fill and zero ----------------------------------------------------------------------------------
// Classes 0-4 pattern fill: arrays above 1 MiB take the large path, which probes the cache.
constexpr bool patternFillIsLarge(uint64_t count, uint32_t elementBytes)
{
    return count > 0x100000u / elementBytes;
}
constexpr bool patternFillStreams(uint64_t remainingBytes, int64_t probe)
{
    return known(probe) && remainingBytes > static_cast<uint64_t>(probe);
}

// The 16-byte pattern fill probes the cache above 0x10000 elements (1 MiB).
constexpr bool pattern128IsLarge(uint64_t count)
{
    return count > 0x10000u;
}

// Classes 0-4 byte zeroing: above 512 KiB the cache is probed.
constexpr bool zeroBytesIsLarge(uint64_t remainingBytes)
{
    return remainingBytes > 0x80000u;
}
constexpr bool zeroBytesStreams(uint64_t remainingBytes, int64_t probe)
{
    return zeroBytesIsLarge(remainingBytes) && known(probe) && remainingBytes >= static_cast<uint64_t>(probe);
}

// Class 5 fill and zero: only above 2 MiB and only when the array is larger than the largest cache.
constexpr bool avxFillConsidered(uint64_t bytes)
{
    return bytes > 0x200000u;
}
constexpr bool avxFillStreams(uint64_t bytes, VpStatus cacheStatus, int32_t cacheSize)
{
    return avxFillConsidered(bytes) && cacheStatus == VP_OK && cacheSize > 0 &&
           static_cast<uint64_t>(cacheSize) < bytes;
}

// ---- Copy ------------------------------------------------------------------------------------------
// Classes 0-1: from 512 KiB after the head, when the remainder is at least half the per-core cache share.
constexpr bool copySse2Considered(uint64_t remainingBytes)
{
    return remainingBytes >= 0x80000u;
}
constexpr bool copySse2Streams(uint64_t remainingBytes, int64_t perCoreShare)
{
    return copySse2Considered(remainingBytes) && known(perCoreShare) &&
           remainingBytes >= static_cast<uint64_t>(perCoreShare / 2);
}
// Classes 2-3: above 128 KiB, when the remainder is more than half the cache.
constexpr bool copySsse3Considered(uint64_t remainingBytes)
{
    return remainingBytes > 0x20000u;
}
constexpr bool copySsse3Streams(uint64_t remainingBytes, int64_t probe)
{
    return copySsse3Considered(remainingBytes) && known(probe) &&
           remainingBytes > static_cast<uint64_t>(probe / 2);
}
// Class 4: from 1 MiB, when the remainder is at least half the cache.
constexpr bool copySse41Considered(uint64_t remainingBytes)
{
    return remainingBytes >= 0x100000u;
}
constexpr bool copySse41Streams(uint64_t remainingBytes, int64_t probe)
{
    return copySse41Considered(remainingBytes) && known(probe) &&
           remainingBytes >= static_cast<uint64_t>(probe / 2);
}
// Class 5: above 1 MiB, when the copy is larger than the largest cache.
constexpr bool avxCopyConsidered(uint64_t bytes)
{
    return bytes > 0x100000u;
}
constexpr bool avxCopyStreams(uint64_t bytes, VpStatus cacheStatus, int32_t cacheSize)
{
    return avxCopyConsidered(bytes) && cacheStatus == VP_OK && cacheSize > 0 &&
           bytes > static_cast<uint64_t>(cacheSize);
}

// Class 4 copies between two 16-byte aligned arrays run forwards only when the source's page offset is
// a little above the destination's (or far below it): otherwise a forward loop's loads would alias the
// stores just made (4 KiB aliasing) and stall.
constexpr bool copySse41Forwards(uintptr_t src, uintptr_t dst)
{
    const int64_t d = static_cast<int64_t>(src % 4096) - static_cast<int64_t>(dst % 4096);
    return (d >= 1 && d <= 160) || d < -3936;
}

// ---- Arithmetic ------------------------------------------------------------------------------------
// Complex product, classes 0-1: more than 10922 aligned blocks of 4 (the three arrays > 1 MiB together).
constexpr bool mulC32Streams(bool sourcesAligned, uint64_t blocksOf4)
{
    return sourcesAligned && blocksOf4 > 10922u;
}
// Multiply by a value, classes 0-4: more than 16384 passes of 8 with both arrays 16-byte aligned.
constexpr bool mulScalarStreams(bool bothAligned, uint64_t passesOf8)
{
    return bothAligned && passesOf8 > 16384u;
}
// In-place multiply by a value, classes 0-4: prefetch without caching when the blocks cover > 0x40000.
constexpr bool mulScalarInplacePrefetchesNta(uint64_t blockedElements)
{
    return blockedElements > 0x40000u;
}
// Class-5 complex multiply-accumulate: prefetch 256 bytes ahead once the three arrays exceed 32 KiB.
constexpr int32_t mulAccAvxPrefetchDistance(int32_t count)
{
    return static_cast<uint32_t>(24u * static_cast<uint32_t>(count)) > 32768u ? 256 : 0;
}
} // namespace
} // namespace vpk::stream

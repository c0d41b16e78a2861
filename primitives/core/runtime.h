// Process-wide state of the primitives and the seams tests use to replace the processor and the heap.
// Internal: not part of vp.h.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "vp.h"

extern "C"
{
    // Written once by the start-up, read by every entry point; relaxed order is enough because every value
    // they can observe selects a variant that computes the same operation.
    extern std::atomic<int32_t> vp_cpu_class;
    extern std::atomic<int32_t> vp_cpu_low_power;
    extern std::atomic<uint64_t> vp_enabled_features;
    extern std::atomic<int32_t> vp_avx_allowed;
    extern std::atomic<uint64_t> vp_cpu_features;
    extern std::atomic<int32_t> vp_cpu_features_valid;

    // Where the processor-support routines get CPUID, XGETBV and FXSAVE from. The default reads the real
    // processor; tests install a scripted one.
    struct VpCpuSource
    {
        int (*hasCpuid)();
        void (*cpuid)(uint32_t regs[4], int leaf, int subleaf);
        uint64_t (*xgetbv)(uint32_t xcr);
        void (*fxsave)(void* area512); // area is 16-byte aligned and zeroed by the caller
    };
    extern const VpCpuSource vpk_real_cpu_source;
    extern std::atomic<const VpCpuSource*> vpk_cpu_source;

    // The heap behind every allocation: malloc, calloc, realloc, free (only 0 and 3 are called).
    struct VpAllocHooks
    {
        void* (*malloc)(size_t);
        void* (*calloc)(size_t, size_t);
        void* (*realloc)(void*, size_t);
        void (*free)(void*);
    };
    extern VpAllocHooks vp_alloc_hooks;

    // Counts the calls whose data-movement kernel chose streaming stores. Which path a call took does not
    // show in its results, so tests read this to see the thresholds at work.
    extern std::atomic<uint32_t> vpk_streaming_calls;

    // Forget the cached feature mask and the cached largest cache size (tests only).
    void vpk_reset_cpu_feature_cache(void);
    void vpk_reset_max_cache_size(void);
}

namespace vpk
{
inline int32_t currentClass()
{
    return vp_cpu_class.load(std::memory_order_relaxed);
}
} // namespace vpk

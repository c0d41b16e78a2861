// Heap-call counting for the benchmarks: replaces the global operator new and delete and hooks the
// primitives' allocator, so that both heaps count into heapCalls. The replacements are definitions (the
// language forbids them inline): include this header in ONE source file of a benchmark program.
#pragma once

#include "core/runtime.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace kelm::bench
{

inline std::atomic<long> heapCalls{0};

inline void* countingMalloc(size_t n)
{
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}

// Start-up as the plug-in does it: class selection, then flush-to-zero and denormals-are-zero; the
// primitives' allocations are counted with the C++ heap's.
inline void setUpProcess()
{
    static const bool ready = []
    {
        vp_core_init();
        vp_alloc_hooks.malloc = countingMalloc;
        return true;
    }();
    (void)ready;
    int32_t saved = 0;
    vp_core_set_flush_to_zero(1, &saved);
    vp_core_set_denormals_are_zero(1);
}

} // namespace kelm::bench

void* operator new(std::size_t n)
{
    kelm::bench::heapCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

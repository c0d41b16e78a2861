// Start-up and heap-call counting for the benchmarks. The counting itself is the tests' (kq_heap_counter,
// which the benchmark programs link): every allocation of the calling thread, through the C++ heap, the
// primitives' allocator or malloc, in the program and in the modules it loads.
#pragma once

#include "core/runtime.h"
#include "support/heap_counter.h"

#include <cstdint>

namespace kelm::bench
{

// Allocations the calling thread has made so far.
inline long heapAllocations()
{
    return kelm::testsupport::heapCallsOnThisThread().allocations;
}

// Start-up as the plug-in does it: class selection, then flush-to-zero and denormals-are-zero.
inline void setUpProcess()
{
    static const bool ready = []
    {
        vp_core_init();
        return true;
    }();
    (void)ready;
    int32_t saved = 0;
    vp_core_set_flush_to_zero(1, &saved);
    vp_core_set_denormals_are_zero(1);
}

} // namespace kelm::bench

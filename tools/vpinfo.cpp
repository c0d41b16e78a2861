// Prints what the primitives' start-up decides on this machine: the processor class, the feature mask
// and the largest cache.
#include <cstdio>

#include "vp.h"

int main()
{
    static const char* const names[] = {"SSE2", "SSE3", "SSSE3", "SSSE3+MOVBE", "SSE4.1", "AVX"};
    const VpStatus status = vp_core_init();
    uint64_t features = 0;
    vp_core_get_cpu_features(&features, nullptr);
    int32_t cache = 0;
    const VpStatus cacheStatus = vp_core_get_max_cache_size(&cache);
    const VpCpuClass cls = vp_core_get_cpu_class();
    std::printf("processor class: %d (%s), start-up status %d\n", cls, names[cls], status);
    std::printf("feature mask:    0x%llx\n", static_cast<unsigned long long>(features));
    std::printf("largest cache:   %d bytes (status %d)\n", cache, cacheStatus);
    return 0;
}

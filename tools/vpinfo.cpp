// Prints what the primitives' start-up decides on this machine: the processor class, the feature mask
// and the largest cache.
#include <cstdio>
#include <cstring>

#include "vp.h"

// With --class, prints only "<index> <tag>" (the tag benchmarks use in their names).
int main(int argc, char** argv)
{
    static const char* const names[] = {"SSE2", "SSE3", "SSSE3", "SSSE3+MOVBE", "SSE4.1", "AVX"};
    static const char* const tags[] = {"sse2", "sse3", "ssse3", "movbe", "sse41", "avx"};
    const VpStatus status = vp_core_init();
    if (argc > 1 && std::strcmp(argv[1], "--class") == 0)
    {
        std::printf("%d %s\n", vp_core_get_cpu_class(), tags[vp_core_get_cpu_class()]);
        return 0;
    }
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

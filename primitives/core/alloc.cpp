// 32-byte aligned blocks inside one heap allocation of n + 40 bytes; the 8 bytes before the caller's
// pointer hold the heap block's own address.
#include <cstdlib>
#include <cstring>

#include "core/dispatch_tables.h"
#include "core/runtime.h"

extern "C"
{
    VpAllocHooks vp_alloc_hooks{std::malloc, std::calloc, std::realloc, std::free};

    void* vp_core_malloc(int32_t n)
    {
        if (n <= 0)
            return nullptr;
        const size_t request = static_cast<size_t>(n) + 40u;
        auto* raw = static_cast<unsigned char*>(vp_alloc_hooks.malloc(request));
        if (raw == nullptr)
            return nullptr;
        const uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + 39u) & ~static_cast<uintptr_t>(31);
        auto* p = reinterpret_cast<unsigned char*>(aligned);
        std::memcpy(p - 8, &raw, sizeof raw);
        return p;
    }

    void vp_core_free(void* p)
    {
        if (p == nullptr)
            return;
        void* raw;
        std::memcpy(&raw, static_cast<unsigned char*>(p) - 8, sizeof raw);
        vp_alloc_hooks.free(raw);
    }

    // The class variants behave identically; they exist so every class has its own entry.
    void* vp_malloc_sse2(int32_t n)
    {
        return n > 0 ? vp_core_malloc(n) : nullptr;
    }

    void* vp_malloc_ssse3(int32_t n)
    {
        return n > 0 ? vp_core_malloc(n) : nullptr;
    }

    void vp_free_sse2(void* p)
    {
        vp_core_free(p);
    }

    void vp_free_ssse3(void* p)
    {
        vp_core_free(p);
    }
}

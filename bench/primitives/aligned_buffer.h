// A zero-filled heap block on a 64-byte boundary (a cache line), the buffers of the kernel benchmarks.
#pragma once

#include <cstdlib>
#include <cstring>

namespace vpbench
{
struct Aligned
{
    explicit Aligned(size_t bytes) : p(std::aligned_alloc(64, (bytes + 63) / 64 * 64))
    {
        std::memset(p, 0, bytes);
    }
    ~Aligned() { std::free(p); }
    Aligned(const Aligned&) = delete;
    Aligned& operator=(const Aligned&) = delete;
    void* p;
};
} // namespace vpbench

// Round-ups of sizes and addresses to a power-of-two boundary, shared by the baseline code and every class.
// Internal linkage: each object keeps its own inline copy, so none built for one instruction set is shared.
#pragma once

#include <cstdint>

namespace vpk
{
namespace
{
// x rounded up to a multiple of Step.
template <int64_t Step, typename T> constexpr T roundUp(T x)
{
    static_assert(Step > 0 && (Step & (Step - 1)) == 0, "a power of two");
    return static_cast<T>((x + static_cast<T>(Step - 1)) & ~static_cast<T>(Step - 1));
}

// The first Step-byte boundary at or after p.
template <uintptr_t Step = 32, typename T> inline T* nextBoundary(T* p)
{
    return reinterpret_cast<T*>(roundUp<Step>(reinterpret_cast<uintptr_t>(p)));
}
} // namespace
} // namespace vpk

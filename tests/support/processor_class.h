// Processor-class helpers shared by the tests and the benchmarks (no test framework needed): class names,
// whether this processor can run a class, and guards that force the class or keep the MXCSR.
#pragma once

#include <xmmintrin.h>

#include <cstdint>

#include "core/runtime.h"

namespace vptest
{
inline const char* const kClassNames[6] = {"sse2", "sse3", "ssse3", "movbe", "sse41", "avx"};

// Whether this processor can run the code of a class.
inline bool canRun(int cls)
{
    __builtin_cpu_init();
    switch (cls)
    {
    case 0:
        return true;
    case 1:
        return __builtin_cpu_supports("sse3");
    case 2:
        return __builtin_cpu_supports("ssse3");
    case 3:
        return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("movbe");
    case 4:
        return __builtin_cpu_supports("sse4.1");
    case 5:
        return __builtin_cpu_supports("avx");
    default:
        return false;
    }
}

// Forces the processor class for its lifetime.
class CpuClassGuard
{
  public:
    explicit CpuClassGuard(int cls) : saved_(vp_cpu_class.load()) { vp_cpu_class.store(cls); }
    ~CpuClassGuard() { vp_cpu_class.store(saved_); }
    CpuClassGuard(const CpuClassGuard&) = delete;
    CpuClassGuard& operator=(const CpuClassGuard&) = delete;

  private:
    int32_t saved_;
};

// Restores the thread's MXCSR on exit (optionally loading a value first).
class MxcsrGuard
{
  public:
    MxcsrGuard() : saved_(_mm_getcsr()) {}
    explicit MxcsrGuard(uint32_t value) : saved_(_mm_getcsr()) { _mm_setcsr(value); }
    ~MxcsrGuard() { _mm_setcsr(saved_); }
    uint32_t saved() const { return saved_; }

  private:
    uint32_t saved_;
};

} // namespace vptest

// The wiring table: for each processor-class tag, which class's allocator, scaling and FFT kernel set its
// code calls. A class file reads its row as `vpk::wiring::VP_CLASS_NS`; every family takes these names from
// here rather than spelling another class's tag itself. Rows are read at compile time (internal linkage).
#pragma once

#include "core/dispatch_tables.h"
#include "fft/fft_kernel_sets.h"

namespace vpk::wiring
{
namespace
{
// Classes 0 and 1.
struct sse2
{
    static constexpr auto malloc = vp_malloc_sse2;
    static constexpr auto free = vp_free_sse2;
    static constexpr auto mulScalarInplace = vp_mul_scalar_inplace_f32_sse2;
    using FftSet = fft::Sse2KernelSet;
};

// Classes 2 and 3 (code only class 3 runs is tagged movbe and wired like them).
struct ssse3
{
    static constexpr auto malloc = vp_malloc_ssse3;
    static constexpr auto free = vp_free_ssse3;
    static constexpr auto mulScalarInplace = vp_mul_scalar_inplace_f32_ssse3;
    using FftSet = fft::Sse2KernelSet;
};
using movbe = ssse3;

// Class 4.
struct sse41
{
    static constexpr auto malloc = vp_malloc_sse2;
    static constexpr auto free = vp_free_sse2;
    static constexpr auto mulScalarInplace = vp_mul_scalar_inplace_f32_sse41;
    using FftSet = fft::Sse2KernelSet;
};

// Class 5.
struct avx
{
    static constexpr auto malloc = vp_malloc_sse2;
    static constexpr auto free = vp_free_sse2;
    static constexpr auto mulScalarInplace = vp_mul_scalar_inplace_f32_avx;
    using FftSet = fft::Sse2KernelSet;
};
} // namespace
} // namespace vpk::wiring

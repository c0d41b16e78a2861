// The FFT kernel sets of processor classes 2 and 3 (four-lane vectors): the declarations only they have
// (the kernels other classes copy too are in fft_class_kernels.h and fft_small_kernels.h, their order plans
// in fft_plans.h). Both classes run the same algorithms on the same table formats; they differ in the orders
// at which each algorithm takes over. Code both classes run is compiled once, in _ssse3 objects; the class-3
// entry points carry the _movbe tag. Internal: not part of vp.h.
#pragma once

#include <cstdint>

#include "fft/fft_kernels.h"

namespace vpk::ssse3
{
namespace
{
// The header the class 2-3 records reserve ahead of their tables (the struct itself needs less); it is
// cleared whole, and the first table starts right after it.
inline constexpr int32_t kHeaderBytes = 136;
} // namespace
} // namespace vpk::ssse3

extern "C"
{
    // The step sizes of the large-order driver of classes 2 and 3 also take the recursion depth (their other
    // kernels take the arguments of their class 0-1 counterparts: fft_class_kernels.h).
    void vpk_fft_large_sizes_step_ssse3(int32_t m, int32_t depth, int32_t* tablesBytes, int32_t* initBytes,
                                        int32_t* workBytes);
    void vpk_fft_large_sizes_step_movbe(int32_t m, int32_t depth, int32_t* tablesBytes, int32_t* initBytes,
                                        int32_t* workBytes);
}

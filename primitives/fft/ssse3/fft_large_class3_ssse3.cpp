// Large-order FFT of class 3 (orders 16 and up): the class 2 code with the class 3 plan, tiles of 32 x 32,
// smaller copy chunks and the class's own scaling and copy.
// Compiled with class 2's instructions under class 3's names: the FIR filters of classes 2 and 3 run class
// 3's kernels on class-2 processors too, so this code must not use what only class 3 has.
#undef VP_CLASS_NS
#define VP_CLASS_NS movbe
#include "core/dispatch_tables.h"
#include "fft/ssse3/fft_large_ssse3.h"
#include "fft/ssse3/fft_ssse3_kernels.h"

namespace vpk::VP_CLASS_NS::large
{
struct Thresholds : vpk::ssse3::Class3Plan
{
    static constexpr int32_t kGatherFromSourceMax = 18;
    static constexpr int64_t kCopyChunk = 524288; // 4 MiB
    // Its only order below the tiles (16) copies the input and permutes it in place.
    static constexpr bool kIndexOutOfPlace = false;
    static void permuted(bool inverse, VpComplexF32* data, int32_t count, const float* tw, void* work)
    {
        if (inverse)
            vpk_fft_mixed_radix_inverse_permuted_c32_movbe(data, count, tw, work, 0);
        else
            vpk_fft_mixed_radix_forward_permuted_c32_movbe(data, count, tw, work, 0);
    }
    static void scale(float value, float* data, int32_t count)
    {
        vp_mul_scalar_inplace_f32_ssse3(value, data, count);
    }
    static void copy(const void* src, void* dst, int32_t bytes) { vp_copy_bytes_ssse3(src, dst, bytes); }
};
} // namespace vpk::VP_CLASS_NS::large

#include "fft/ssse3/fft_large_class.inc"

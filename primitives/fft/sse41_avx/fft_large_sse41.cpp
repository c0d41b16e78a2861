// Large-order pieces and drivers of the class-4 FFT kernel set: column gathers and scatters, the column
// passes, the bit-reversal permutations and the drivers over the class's permuted mixed-radix kernels.
#include "core/dispatch_tables.h"
#include "fft/sse41_avx/fft_large_wide.h"

namespace vpk::VP_CLASS_NS::large
{
struct LargeTraits
{
    using Vec = vpk::VP_CLASS_NS::V4f;
    using Plan = vpk::wide::Class4Plan;
    static constexpr auto permutedForward = vpk_fft_mixed_radix_forward_permuted_c32_sse41;
    static constexpr auto permutedInverse = vpk_fft_mixed_radix_inverse_permuted_c32_sse41;
    static constexpr auto mulScalar = vp_mul_scalar_inplace_f32_sse41;
    static constexpr auto copyBytes = vp_copy_bytes_sse41;
};
} // namespace vpk::VP_CLASS_NS::large

#include "fft/sse41_avx/fft_large_class.inc"

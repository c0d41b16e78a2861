// Spec-table builders of the class-5 FFT kernel set, with its own mixed-radix twiddle table.
#include "fft/sse41_avx/fft_wide_tables.h"

extern "C"
{
    float* vpk_fft_mixed_radix_twiddles_avx(int32_t n, const float* sine, int32_t sineOrder, float* dst)
    {
        return vpk::wide::class5MixedTwiddles(n, sine, sineOrder, dst);
    }
}

namespace vpk::VP_CLASS_NS::tables
{
using Plan = vpk::wide::Class5Plan;
inline constexpr auto kMixed = vpk_fft_mixed_radix_twiddles_avx;
} // namespace vpk::VP_CLASS_NS::tables

#include "fft/sse41_avx/fft_tables_class.inc"

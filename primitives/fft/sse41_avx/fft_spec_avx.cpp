// FFT spec records of the class-5 kernel set: sizes, initialisation and create.
#include "fft/sse41_avx/fft_spec_wide.h"

namespace vpk::VP_CLASS_NS::records
{
struct Builders
{
    static constexpr auto sine = vpk_fft_sine_table_avx;
    static constexpr auto realForward = vpk_fft_real_forward_twiddles_avx;
    static constexpr auto realInverse = vpk_fft_real_inverse_twiddles_avx;
    static constexpr auto mixed = vpk_fft_mixed_radix_twiddles_avx;
    static constexpr auto largeSizes = vpk_fft_large_sizes_avx;
    static constexpr auto largeInit = vpk_fft_large_init_avx;
};
using Records = vpk::wide::spec::Records<vpk::fft::AvxKernelSet, vpk::wide::Class5Plan, Builders>;
} // namespace vpk::VP_CLASS_NS::records

#include "fft/sse41_avx/fft_spec_class.inc"

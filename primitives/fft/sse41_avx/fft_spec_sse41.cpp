// FFT spec records of the class-4 kernel set: sizes, initialisation and create.
#include "fft/sse41_avx/fft_spec_wide.h"

namespace vpk::VP_CLASS_NS::records
{
struct Builders
{
    static constexpr auto sine = vpk_fft_sine_table_sse41;
    static constexpr auto realForward = vpk_fft_real_forward_twiddles_sse41;
    static constexpr auto realInverse = vpk_fft_real_inverse_twiddles_sse41;
    static constexpr auto mixed = vpk_fft_mixed_radix_twiddles_ssse3;
    static constexpr auto largeSizes = vpk_fft_large_sizes_sse41;
    static constexpr auto largeInit = vpk_fft_large_init_sse41;
};
using Records = vpk::wide::spec::Records<vpk::fft::Sse41KernelSet, vpk::wide::Class4Plan, Builders>;
} // namespace vpk::VP_CLASS_NS::records

#include "fft/sse41_avx/fft_spec_class.inc"

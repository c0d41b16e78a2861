// FFT spec records of the class-5 kernel set: sizes, initialisation and create.
#include "fft/sse41_avx/fft_spec_wide.h"

namespace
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
} // namespace

extern "C"
{
    VPK_FFT_WIDE_DEFINE_RECORDS(avx, Records)
}

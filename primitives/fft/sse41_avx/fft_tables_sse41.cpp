// Spec-table builders of the class-4 FFT kernel set.
#include "fft/sse41_avx/fft_wide_tables.h"

extern "C"
{
    VPK_FFT_WIDE_DEFINE_TABLES(sse41, vpk::wide::Class4Plan, vpk_fft_mixed_radix_twiddles_ssse3)
}

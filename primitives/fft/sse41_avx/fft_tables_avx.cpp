// Spec-table builders of the class-5 FFT kernel set, with its own mixed-radix twiddle table.
#include "fft/sse41_avx/fft_wide_tables.h"

extern "C"
{
    float* vpk_fft_mixed_radix_twiddles_avx(int32_t n, const float* sine, int32_t sineOrder, float* dst)
    {
        return vpk::wide::class5MixedTwiddles(n, sine, sineOrder, dst);
    }

    VPK_FFT_WIDE_DEFINE_TABLES(avx, vpk::wide::Class5Plan, vpk_fft_mixed_radix_twiddles_avx)
}

// The mixed-radix twiddle table that the class-2 and class-4 kernel sets share.
#include "fft/sse41_avx/fft_wide_tables.h"

extern "C"
{
    float* vpk_fft_mixed_radix_twiddles_ssse3(int32_t n, const float* sine, int32_t sineOrder, float* dst)
    {
        return vpk::wide::class4MixedTwiddles(n, sine, sineOrder, dst);
    }
}

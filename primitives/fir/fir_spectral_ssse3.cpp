// FIR packed spectral routines of classes 2 and 3 (over class 3's FFT copy).
#include "fir/fir_fft_copy.h"
#include "fir/fir_spectral.h"

namespace
{
// Until this class has FFT kernels of its own, it drives the class 0-1 FFT kernels (same spec layout).
VPK_FIR_FFT_COPY(FftCopy, sse2, ssse3, ssse3, 1, 5, 15, 16)
} // namespace

#include "fir/fir_spectral_variants.inc"

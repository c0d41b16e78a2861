// FIR packed spectral routines of class 5.
#include "fir/fir_fft_copy.h"
#include "fir/fir_spectral.h"

namespace
{
// Until this class has FFT kernels of its own, it drives the class 0-1 FFT kernels (same spec layout).
VPK_FIR_FFT_COPY(FftCopy, sse2, sse2, avx, 3, 5, 15, 16)
} // namespace

#include "fir/fir_spectral_variants.inc"

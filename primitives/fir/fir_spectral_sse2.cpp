// FIR packed spectral routines of classes 0 and 1.
#include "fir/fir_fft_copy.h"
#include "fir/fir_spectral.h"

namespace
{

VPK_FIR_FFT_COPY(FftCopy, sse2, sse2, sse2, 0, 5, 15, 16)
} // namespace

#include "fir/fir_spectral_variants.inc"

// Large-order complex FFT of class 5: the shared entry points and the four- and eight-lane bit reversals.
#include "fft/fft_large_class.inc"
#include "fft/sse41_avx/fft_bitrev_wide_class.inc"

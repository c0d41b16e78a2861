// Unrolled small-order FFT kernels of the sse2 class group (classes 0-1).
#include "fft/fft_small_baseline_class.inc"

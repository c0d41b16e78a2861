// Mixed-radix complex FFT kernels of processor classes 0-1.
#include "fft/fft_mixed_radix_baseline_class.inc"

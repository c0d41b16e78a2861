// Mixed-radix complex FFT kernels of class 2 (four-lane vectors).
#include "fft/fft_mixed_radix_class.inc"

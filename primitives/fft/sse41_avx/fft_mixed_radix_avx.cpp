// Mixed-radix complex FFT kernels of class 5 (eight-lane vectors).
#include "fft/sse41_avx/fft_mixed_radix_eight_class.inc"

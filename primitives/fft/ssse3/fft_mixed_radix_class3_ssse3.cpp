// Mixed-radix complex FFT kernels of class 3, built for class-2 processors.
#include "fft/ssse3/fft_mixed_radix_class3.inc"

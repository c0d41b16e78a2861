// Large-order complex FFT of class 3, built for class-2 processors.
#include "fft/ssse3/fft_large_class3.inc"

// Large-order complex FFT of class 5.
#include "fft/fft_large_class.inc"

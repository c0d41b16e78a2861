// Large-order complex FFT of class 4.
#include "fft/fft_large_class.inc"

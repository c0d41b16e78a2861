// Large-order complex FFT of class 2.
#include "fft/ssse3/fft_large_split_class.inc"

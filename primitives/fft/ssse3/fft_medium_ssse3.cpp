// Medium-order mixed-radix kernels of class 2.
#include "fft/ssse3/fft_medium_class.inc"

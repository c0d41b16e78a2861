// Eight-way transform kernels of class 2.
#include "fft/ssse3/fft_dit8_class.inc"

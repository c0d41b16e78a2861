// Eight-way transform kernels of class 3: the class 2 code under its own names.
#include "fft/ssse3/fft_dit8_class.inc"

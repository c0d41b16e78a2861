// Mixed-radix kernels of class 5 on separate real and imaginary arrays.
#include "fft/sse41_avx/fft_split_wide_class.inc"

// Column and separate-array mixed-radix kernels of class 4.
#include "fft/sse41_avx/fft_columns_class.inc"

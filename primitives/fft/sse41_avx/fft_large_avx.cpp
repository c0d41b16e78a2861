// Large-order pieces and drivers of the class-5 FFT kernel set: column gathers and scatters, the column
// passes, the bit-reversal permutations and the drivers over the class's permuted mixed-radix kernels.
#include "fft/sse41_avx/fft_large_class.inc"

// Bit-reversal permutations of class 4.
#include "fft/sse41_avx/fft_bitrev_wide_class.inc"

// Bit-reversal permutations of class 2.
#include "fft/ssse3/fft_bitrev_class.inc"

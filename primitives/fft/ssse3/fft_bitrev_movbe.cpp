// Bit-reversal permutations of class 3: the class 2 code under its own names.
#include "fft/ssse3/fft_bitrev_class.inc"

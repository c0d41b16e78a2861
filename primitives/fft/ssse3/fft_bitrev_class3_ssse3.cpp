// Bit-reversal permutations of class 3, built for class-2 processors.
#include "fft/ssse3/fft_bitrev_class3.inc"

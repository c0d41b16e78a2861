// Bit-reversal permutations of processor classes 0-1.
#include "fft/fft_bitrev_baseline_class.inc"

// Radix-2 block passes of class 3.
#include "fft/ssse3/fft_block_class.inc"

// Unrolled FFT kernels of class 4: complex transforms of 4 to 32 points and real transforms of 8 to 32
// points, both directions (the smaller ones are the baseline kernels).
#include "fft/fft_small_class.inc"

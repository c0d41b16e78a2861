// Unrolled small-order FFT kernels of class 2: complex transforms of 4 to 32 points and real transforms of 8
// to 32 points, both directions, in the four-lane arithmetic sequence the class-4 set runs.
#include "fft/fft_small_class.inc"

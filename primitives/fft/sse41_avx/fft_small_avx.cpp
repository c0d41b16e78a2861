// Unrolled FFT kernels of class 5: complex transforms of 1 to 64 points, real ones of 1 to 32 points.
#include "fft/fft_small_eight_lane_class.inc"

// Mixed-radix complex FFT kernels of class 4 (8 to 131,072 points, four-lane vectors).
#include "fft/fft_mixed_radix_class.inc"

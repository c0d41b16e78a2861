// Large-order complex FFT of processor classes 0-1.
#include "fft/fft_large_baseline_class.inc"

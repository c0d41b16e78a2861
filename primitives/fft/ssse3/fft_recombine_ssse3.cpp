// Real-spectrum recombination and inverse pre-processing of the class-2 FFT kernel set.
#include "fft/fft_recombine_class.inc"

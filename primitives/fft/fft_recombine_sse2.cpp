// Real-spectrum recombination and inverse pre-processing of processor classes 0-1.
#include "fft/fft_recombine_class.inc"

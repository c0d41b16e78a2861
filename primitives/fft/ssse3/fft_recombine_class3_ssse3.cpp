// Real-spectrum recombination and inverse pre-processing of class 3, built for class-2 processors.
#include "fft/ssse3/fft_recombine_class3.inc"

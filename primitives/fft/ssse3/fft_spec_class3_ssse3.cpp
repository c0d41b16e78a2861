// FFT spec records of class 3, built for class-2 processors.
#include "fft/ssse3/fft_records_class3.inc"

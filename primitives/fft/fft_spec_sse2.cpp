// FFT spec records of processor classes 0-1: sizes, initialisation and create.
#include "fft/fft_records_class.inc"

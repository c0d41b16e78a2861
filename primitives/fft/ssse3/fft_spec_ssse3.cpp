// FFT spec records of the class-2 kernel set: sizes, initialisation and create.
#include "fft/fft_records_class.inc"

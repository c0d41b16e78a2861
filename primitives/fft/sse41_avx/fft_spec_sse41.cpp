// FFT spec records of the class-4 kernel set: sizes, initialisation and create.
#include "fft/fft_records_class.inc"

// Table builders of class 4.
#include "fft/fft_tables_class.inc"

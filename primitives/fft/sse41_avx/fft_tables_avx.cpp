// Table builders of class 5.
#include "fft/fft_tables_class.inc"

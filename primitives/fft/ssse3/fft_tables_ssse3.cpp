// Table builders of class 2.
#include "fft/fft_tables_class.inc"

// Table builders of the sse2 class group.
#include "fft/fft_tables_class.inc"

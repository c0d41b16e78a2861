// Split-complex medium-order kernels of class 2.
#include "fft/fft_split_class.inc"

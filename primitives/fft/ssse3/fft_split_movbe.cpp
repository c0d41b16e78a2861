// Split-complex medium-order kernels of class 3.
#include "fft/fft_split_class.inc"

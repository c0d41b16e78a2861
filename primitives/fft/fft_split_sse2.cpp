// Split-complex medium-order kernels of processor classes 0-1.
#include "fft/fft_split_class.inc"

// The real and complex transform operations of processor classes 0-1.
#include "fft/fft_transform_class.inc"

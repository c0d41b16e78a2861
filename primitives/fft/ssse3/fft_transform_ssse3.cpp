// The real and complex transform operations of processor class 2.
#include "fft/fft_transform_class.inc"

// The copy and scaling of the class-2 large driver.
#include "fft/ssse3/fft_large_helpers_class.inc"

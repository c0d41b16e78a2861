// The real and complex transform operations of processor class 3 (the class-3 FFT kernel set).
#include "fft/fft_transform_class.inc"

// FIR packed spectral routines of class 4.
#include "fir/fir_spectral_class.inc"

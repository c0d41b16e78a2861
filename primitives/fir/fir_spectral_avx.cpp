// FIR packed spectral routines of class 5.
#include "fir/fir_spectral_class.inc"

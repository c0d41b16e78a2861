// FIR packed spectral routines of classes 2 and 3.
#include "fir/fir_spectral_class.inc"

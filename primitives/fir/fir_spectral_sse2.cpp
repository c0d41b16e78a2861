// FIR packed spectral routines of classes 0 and 1.
#include "fir/fir_spectral_class.inc"

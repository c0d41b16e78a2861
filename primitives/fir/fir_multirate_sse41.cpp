// Multi-rate FIR kernels and routines of this class: the shared 4-lane code.
#include "fir/fir_multirate_class.inc"

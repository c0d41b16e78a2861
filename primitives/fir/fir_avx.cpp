// The FIR state operations and filter of the avx class group.
#include "fir/fir_class.inc"

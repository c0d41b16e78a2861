// The FIR free of the ssse3 class group.
#include "fir/fir_free_class.inc"

// The FIR free of the sse2 class group.
#include "fir/fir_free_class.inc"

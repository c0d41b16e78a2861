// The FIR state operations and filter of the sse2 class group.
#include "fir/fir_class.inc"

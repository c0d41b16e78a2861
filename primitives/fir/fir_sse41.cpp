// The FIR state operations and filter of the sse41 class group.
#include "fir/fir_class.inc"

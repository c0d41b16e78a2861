// Byte zeroing and the float32 zero of the sse41 class group.
#include "basic/fill_zero_class.inc"

// Byte zeroing and the float32 zero of the sse2 class group.
#include "basic/fill_zero_class.inc"

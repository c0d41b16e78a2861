// Byte zeroing and the float32 zero of the movbe class group.
#include "basic/fill_zero_class.inc"

// Multiply by a value of the sse2 class group.
#include "basic/mul_scalar_class.inc"

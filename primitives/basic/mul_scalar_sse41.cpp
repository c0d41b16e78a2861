// Multiply by a value of the sse41 class group.
#include "basic/mul_scalar_class.inc"

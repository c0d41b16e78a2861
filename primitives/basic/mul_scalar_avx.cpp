// Multiply by a value of the avx class group.
#include "basic/mul_scalar_class.inc"

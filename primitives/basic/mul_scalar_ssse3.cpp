// Multiply by a value of the ssse3 class group.
#include "basic/mul_scalar_class.inc"

// Multiply in place of the avx class group.
#include "basic/arith_mul_class.inc"

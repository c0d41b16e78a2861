// Multiply in place of the ssse3 class group.
#include "basic/arith_mul_class.inc"

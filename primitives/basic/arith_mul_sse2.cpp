// Multiply in place of the sse2 class group.
#include "basic/arith_mul_class.inc"

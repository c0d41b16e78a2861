// Add and subtract in place of the avx class group.
#include "basic/arith_class.inc"

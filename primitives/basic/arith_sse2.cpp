// Add and subtract in place of the sse2 class group.
#include "basic/arith_class.inc"

// The four-lane multiply-by-value loops of the sse2 class group, which classes 0 to 4 run.
#include "basic/mul_scalar_body_class.inc"

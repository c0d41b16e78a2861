// The threshold kernels compiled for the sse2 class group.
#include "math/threshold_class.inc"

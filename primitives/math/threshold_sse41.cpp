// The threshold kernels compiled for the sse41 class group.
#include "math/threshold_class.inc"

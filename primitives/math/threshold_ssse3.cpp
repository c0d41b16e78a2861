// The threshold kernels compiled for the ssse3 class group.
#include "math/threshold_class.inc"

// The roots operations compiled for the sse2 class group.
#include "math/roots_class.inc"

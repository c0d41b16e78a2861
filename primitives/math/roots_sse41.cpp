// The roots operations compiled for the sse41 class group.
#include "math/roots_class.inc"

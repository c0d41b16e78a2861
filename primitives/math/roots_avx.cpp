// The roots operations compiled for the avx class group.
#include "math/roots_class.inc"

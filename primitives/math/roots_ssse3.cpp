// The roots operations compiled for the ssse3 class group.
#include "math/roots_class.inc"

// The elementary operations compiled for the avx class group.
#include "math/elementary_class.inc"

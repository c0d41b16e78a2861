// The convert operations compiled for the avx class group.
#include "math/convert_class.inc"

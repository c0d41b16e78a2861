// The convert operations compiled for the ssse3 class group.
#include "math/convert_class.inc"

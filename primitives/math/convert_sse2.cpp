// The convert operations compiled for the sse2 class group.
#include "math/convert_class.inc"

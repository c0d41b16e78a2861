// The convert operations compiled for the sse41 class group.
#include "math/convert_class.inc"

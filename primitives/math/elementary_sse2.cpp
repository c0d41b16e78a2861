// The elementary operations compiled for the sse2 class group.
#include "math/elementary_class.inc"

// The elementary operations compiled for the sse41 class group.
#include "math/elementary_class.inc"

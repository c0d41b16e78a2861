// The elementary operations compiled for the ssse3 class group.
#include "math/elementary_class.inc"

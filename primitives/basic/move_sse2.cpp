// Overlap-safe move of the sse2 class group.
#include "basic/move_class.inc"

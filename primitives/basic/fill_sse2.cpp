// Fill and zero of the sse2 class group.
#include "basic/fill_class.inc"

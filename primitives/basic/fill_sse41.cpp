// Fill and zero of the sse41 class group.
#include "basic/fill_class.inc"

// Fill and zero of the avx class group.
#include "basic/fill8_class.inc"

// Fill and zero of the ssse3 class group.
#include "basic/fill_class.inc"

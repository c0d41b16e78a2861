// The window operations compiled for the avx class group.
#include "basic/window8_class.inc"

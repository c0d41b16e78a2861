// The window operations compiled for the avx class group.
#include "basic/window_class.inc"

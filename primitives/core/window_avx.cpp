// The window operations compiled for the avx class group.
#include "core/window_class.inc"

// The window operations compiled for the ssse3 class group.
#include "basic/window_class.inc"

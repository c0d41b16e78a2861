// The window operations compiled for the ssse3 class group.
#include "core/window_class.inc"

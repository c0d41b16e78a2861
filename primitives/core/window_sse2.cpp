// The window operations compiled for the sse2 class group.
#include "core/window_class.inc"

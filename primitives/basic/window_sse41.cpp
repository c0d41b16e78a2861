// The window operations compiled for the sse41 class group.
#include "basic/window_class.inc"
